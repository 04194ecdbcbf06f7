#include "entry/ModuleLifetime.h"

#include <dlfcn.h>

#include <memory>

#include "entry/DeploymentConstants.h"
#include "entry/ModuleHooks.h"
#include "entry/ParamParser.h"
#include "framework/Ugnproce.h"
#include "library/UGnLibre.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/application.h"
#include "process/DInsCalc.h"
#include "process/UInsCalc.h"

using rtl::String;

namespace entry {
namespace {

// The second reference to the process form: the one the window exports act on.
TFrmInsCalc* gFrmVentana = nullptr;

void AnalizarParametros() {
  entry::TParsedParams parsed = entry::ParseParams(framework::gStParHpv);
  auto lista = std::make_unique<rtl::TStringList>();
  for (const String& token : parsed.Tokens) lista->Add(token);
  framework::gSlParams = std::move(lista);
  framework::gStParHpv = std::move(parsed.AndClause);
}

// The library is never unmapped from here on, whatever the host does with its handle.
void MantenerBibliotecaCargada() noexcept {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&MantenerBibliotecaCargada), &info) != 0 && info.dli_fname != nullptr)
    dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

void DescargarModulo() {
  if (LiquidacionEnCurso()) {
    MantenerBibliotecaCargada();
    throw rtl::Exception(
        u"No se puede cerrar el módulo mientras la liquidación está en curso. Espere a que termine.");
  }
  // The monitor holds the form's gauge and labels: it stops before they go.
  if (entry::FinalizarEstado != nullptr) entry::FinalizarEstado();
  gFrmVentana = nullptr;
  if (FrmInsCalc != nullptr) {
    TFrmInsCalc* forma = FrmInsCalc;
    FrmInsCalc = nullptr;
    forma->Close();
    forma->Free();
  }
  if (entry::LiberarCaptura != nullptr) entry::LiberarCaptura();
  if (DtmGnLibre != nullptr) {
    TDtmGnLibre* libreria = DtmGnLibre;
    DtmGnLibre = nullptr;
    libreria->Free();
  }
  if (DtmInsCalc != nullptr) {
    TDtmInsCalc* modulo = DtmInsCalc;
    DtmInsCalc = nullptr;
    modulo->Free();
  }
  // Nothing of the session, its password least of all, outlives the module's use of it.
  framework::ClearSessionGlobals();
}

std::uint32_t CargarModulo(const TParametrosSesion& p) {
  if (FrmInsCalc != nullptr || DtmGnLibre != nullptr || DtmInsCalc != nullptr) DescargarModulo();

  framework::gStParSrv = p.ParSrv;
  framework::gStParUsu = p.ParUsu;
  framework::gStParPas = p.ParPas;
  framework::gStParEmp = p.ParEmp;
  framework::gStParHpv = p.ParHpv;
  framework::gStAliasCnx = p.AliasCnx;
  if (!rtl::Trim(framework::gStParHpv).empty()) AnalizarParametros();
  framework::gStProtocolo = p.Protocolo;
  framework::gStServerGUID = entry::kServerGUID;
  framework::gStServerName = entry::kServerName;
  framework::gStServerGUIDNet = entry::kServerGUIDNet;
  framework::gStServerNameNet = entry::kServerNameNet;
  framework::gStPublicKeyToken = entry::kPublicKeyToken;
  // Version and date: split at the first ";" only, so a later one stays in the date.
  const size_t separador = p.VersionFecha.find(u';');
  framework::gStVersionCliente = p.VersionFecha.substr(0, separador);
  framework::gStFechaCliente = separador == String::npos ? String() : p.VersionFecha.substr(separador + 1);

  try {
    // The data modules first: the form's creation uses both.
    vcl::Application()->CreateForm(DtmInsCalc);
    vcl::Application()->CreateForm(DtmGnLibre);
    vcl::Application()->CreateForm(FrmInsCalc);
    if (entry::CrearCaptura != nullptr) entry::CrearCaptura();
  } catch (...) {
    // A failed load leaves nothing half made behind.
    DescargarModulo();
    throw;
  }
  gFrmVentana = FrmInsCalc;
  return gFrmVentana->Handle();
}

TFrmInsCalc* FormaVentana() noexcept { return gFrmVentana; }

}  // namespace entry
