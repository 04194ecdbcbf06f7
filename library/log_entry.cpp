// What every error-log write shares: the message clean-up and the entry text.
#include <array>

#include "library/UGnLibre.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/strings.h"

using rtl::String;

namespace {

// Tags the database drivers put before their messages, removed in this order.
constexpr std::array<rtl::StringView, 9> kEtiquetasDeDriver{
    u"[Phys]",
    u"[ODBC]",
    u"[Microsoft]",
    u"[SQL Server Native Client 10.0]",
    u"[SQL Server Native Client 11.0]",
    u"[SQL Server Native Client 12.0]",
    u"[SQL Server]",
    u"dbo.",
    u"[Firedac]",
};

}  // namespace

String TDtmGnLibre::LimpiarMensaje(const String& pStMensaje) const {
  String mensaje = pStMensaje;
  for (const auto etiqueta : kEtiquetasDeDriver)
    mensaje =
        rtl::StringReplace(mensaje, etiqueta, u"", rtl::ReplaceFlag::All | rtl::ReplaceFlag::IgnoreCase);
  return mensaje;
}

String TDtmGnLibre::CodigoComoTexto(const ole::Variant& pVaCodigo) const {
  if (EsNumero(pVaCodigo)) return rtl::FormatFloat(u"0", pVaCodigo.AsExtended());
  return ole::VarToStr(pVaCodigo);
}

String TDtmGnLibre::EntradaConCodigo(const String& pStCodigo, const String& pStMensaje) {
  return u"<b>" + pStCodigo + u":</b>  " + pStMensaje;
}

String TDtmGnLibre::PrimerosCaracteres(const String& pStTexto) {
  return pStTexto.substr(0, kLongitudPrimeraEntrada);
}
