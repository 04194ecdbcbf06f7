// Clean-up before a run: the error log and the process registry rows that an earlier run of the
// same company, session, user and program left, deleted through the application server.
#include "library/UGnLibre.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"

using rtl::String;

namespace {

// The server recognises these texts as they are, blanks included.
constexpr const rtl::Char* kBorrarDetalleLog =
    u" DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
    u"(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
    u"UPPER(RTRIM(:PST_COD_PROG))) ";
// Same conditions and parameters as the detail delete, so both can go through EjecutarBorrado with
// the same values.
constexpr const rtl::Char* kBorrarEncabezadoLog =
    u" DELETE FROM GN_LOGPR  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
    u"(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
    u"UPPER(RTRIM(:PST_COD_PROG))) ";
// Unlike the log deletes, this one compares the codes without RTRIM and matches the number against
// RMT_IPRO.
constexpr const rtl::Char* kBorrarRegistroProceso =
    u" DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = :PIN_RMT_IPRO) AND      "
    u"  "
    u"(UPPER (COD_USUA) = UPPER (:PST_COD_USUA)) AND        (UPPER (COD_PROG) = UPPER (:PST_COD_PROG)) ";

// Only this result raises an exception in EjecutarBorrado; other values are accepted.
constexpr int kResultadoFallido = 1;

}  // namespace

// Sends one delete to the server and turns a failure into an exception. The prefix tells the user
// which of the deletes failed, both for a missing connection and for an error the server reports.
void TDtmGnLibre::EjecutarBorrado(datasnap::TDCOMConnection* pDcomCnction, const String& pStSentencia,
                                  rtl::SmallInt pSmCodEmpr, rtl::Integer pInNumero, const String& pStCodUsua,
                                  const String& pStCodProg, const String& pStPrefijo) {
  if (!pDcomCnction) throw rtl::Exception(pStPrefijo + u"no hay conexión con el servidor de aplicaciones");
  // Values go by position: statement, company, number, user, program. That is also the order of
  // the parameters in the three SQL texts, so a new statement must keep it.
  ole::Variant entrada =
      ole::VarArrayOf({ole::Variant(pStSentencia), ole::Variant(pSmCodEmpr), ole::Variant(pInNumero),
                       ole::Variant(pStCodUsua), ole::Variant(pStCodProg)});
  // The call needs a place for output, but a delete returns nothing that is read here.
  ole::Variant salida;
  ole::Variant textoError{String()};
  const ole::Variant resultado = pDcomCnction->Invoke(u"EjecutarSQL", {&entrada, &salida, &textoError});
  if (resultado.AsInteger() == kResultadoFallido)
    throw rtl::Exception(pStPrefijo + ole::VarToStr(textoError));
}

void TDtmGnLibre::LimpiarLogErrores(datasnap::TDCOMConnection* pDcomCnction, rtl::SmallInt pSmCodEmpr,
                                    rtl::Integer pInSessionID, const String& pStCodUsua,
                                    const String& pStCodProg) {
  const String usuario = rtl::AnsiUpperCase(rtl::Trim(pStCodUsua));
  const String programa = rtl::AnsiUpperCase(rtl::Trim(pStCodProg));
  EjecutarBorrado(pDcomCnction, kBorrarDetalleLog, pSmCodEmpr, pInSessionID, usuario, programa,
                  u"Error al Borrar el Detalle del Log de Errores: ");
  EjecutarBorrado(pDcomCnction, kBorrarEncabezadoLog, pSmCodEmpr, pInSessionID, usuario, programa,
                  u"Error al Borrar el Log de Errores: ");
}

// Passes user and program as given. The SQL evens out their case but not their blanks, so "ANA "
// and "ANA" are left to the database's own comparison.
void TDtmGnLibre::LimpiarRegistroProc(datasnap::TDCOMConnection* pDcomCnction, rtl::SmallInt pSmCodEmpr,
                                      rtl::Integer pInSessionID, const String& pStCodUsua,
                                      const String& pStCodProg) {
  EjecutarBorrado(pDcomCnction, kBorrarRegistroProceso, pSmCodEmpr, pInSessionID, pStCodUsua, pStCodProg,
                  u"Error al Borrar el Registro del Proceso: ");
}
