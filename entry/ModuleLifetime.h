#pragma once
// Load and unload of the module: the session globals, the parameter parser and the four objects
// the application owns while the module is loaded (DtmInsCalc, DtmGnLibre, FrmInsCalc and the
// lookup dialog). The exports are thin shells over these. Requires: the UI thread.
#include <cstdint>

#include "platform/rtl/types.h"

class TFrmInsCalc;

namespace entry {

// The eight strings of a load, in the host's order.
struct TParametrosSesion {
  rtl::String Protocolo;
  rtl::String AliasCnx;
  rtl::String ParSrv;
  rtl::String ParUsu;
  rtl::String ParPas;
  rtl::String ParEmp;
  rtl::String ParHpv;
  rtl::String VersionFecha;  // "version;date"
};

// Fills the session globals, splits the extra parameters (when not blank) into gSlParams and
// gStParHpv, creates the data modules, the form and the lookup dialog, and returns the form's
// window handle. Loaded already: unloads first. An error unloads what was made and reaches
// the caller.
std::uint32_t CargarModulo(const TParametrosSesion& pParametros);

// Stops the progress monitor, closes and frees the form, then frees the lookup dialog and the
// two data modules, and clears the session globals. Each step only for what exists.
// While a run's start handler is under way (a host calling from inside its wait) nothing is
// freed: it raises an error saying so, and the library stays mapped for the rest of the
// process, so that a host that closes it anyway does not pull the handler's code away.
void DescargarModulo();

// The process form the window exports act on; null when not loaded.
TFrmInsCalc* FormaVentana() noexcept;

}  // namespace entry
