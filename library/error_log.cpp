// The direct error log: one GN_DLOGE row per log identity, its entries appended line by line.
#include "library/UGnLibre.h"
#include "library/driver_statements.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"

using rtl::String;

namespace {

// Raised by InicLog in two cases: no program code even after asking ProgramaEjecutable, and a code
// for which QryGnProgr returns no row.
constexpr const char16_t* kProgramaNoEncontrado =
    u"Error al iniciar Log de Errores: El código de programa no ha sido encontrado en el maestro de "
    u"programas.";

// Closes the query when the scope ends, whatever happened inside it.
class CerrarAlSalir {
 public:
  // Keeps a reference, so the query must outlive the guard. Field values have to be read inside
  // the guarded block, because the query is closed as soon as that block ends.
  explicit CerrarAlSalir(dac::TADQuery& query) : query_(query) {}
  ~CerrarAlSalir() { query_.Close(); }
  CerrarAlSalir(const CerrarAlSalir&) = delete;
  CerrarAlSalir& operator=(const CerrarAlSalir&) = delete;

 private:
  dac::TADQuery& query_;
};

String CodigoNormalizado(const String& pStCodigo) { return rtl::AnsiUpperCase(rtl::Trim(pStCodigo)); }

}  // namespace

void TDtmGnLibre::InicLog(const String& pStNomProg, rtl::SmallInt pSmCodigoEmpresa, rtl::Integer pInSessionID,
                          framework::SDatabase* pDataBase, const String& pStCodUsua,
                          rtl::TDateTime pDtFecProc, const String& /*pStSqlQbe*/, rtl::Integer pInThreadID) {
  // What can fail before the new log takes over goes first: a caller that catches the error
  // and logs on still writes to the log it had, under its own identity and connection.
  if (pDataBase == nullptr) throw rtl::EDatabaseError(u"InicLog: falta la conexión de la base de datos");
  EscribirCacheAntesDeCambiar(pDataBase);

  gBoCacheLogErrores = false;
  if (rtl::Trim(gStCodUsua).empty()) gStCodUsua = pStCodUsua;
  gStCodProg = pStNomProg;
  gSmCodigoEmpresa = pSmCodigoEmpresa;
  gBoIndErro = false;
  PrepararListaErrores();
  for (dac::TADQuery* query : ConsultasDirectas()) query->SetConnection(pDataBase);

  if (rtl::Trim(gStCodProg).empty()) gStCodProg = ProgramaEjecutable();
  if (rtl::Trim(gStCodProg).empty()) throw rtl::Exception(kProgramaNoEncontrado);
  {
    CerrarAlSalir cerrar(*QryGnProgr);
    QryGnProgr->Close();
    QryGnProgr->ParamByName(u"PSTCODPROG").SetAsString(rtl::Trim(gStCodProg));
    QryGnProgr->Open();
    if (QryGnProgr->IsEmpty()) throw rtl::Exception(kProgramaNoEncontrado);
    gStCodProg = rtl::Trim(QryGnProgr->FieldByName(u"COD_PROG")->AsString());
  }

  gDtFecProc = pDtFecProc;
  gInRmtLogP = pInSessionID;
  gInRmtThrd = pInThreadID;
  gnlibre::AsignarLineas(*QryUpdGnDloge, gnlibre::LineasActualizacionLog(pDataBase->DriverName()));
  gnlibre::AsignarLineas(*QryGnDlogeIns,
                         gnlibre::LineasInsercionLog(QryGnDlogeIns->Connection()->DriverName()));
}

// Code 12 with message "x" gives "<b>12:</b>  x". The cache takes only the shortened entry; the
// direct path passes both, the full text for an append and the shortened one for a new row.
void TDtmGnLibre::GrabarLog(const ole::Variant& pVaCodigo, const String& pStMenErro) {
  const String mensaje = LimpiarMensaje(pStMenErro);
  // Set before the write, so the run counts as having errors even when the write itself fails.
  gBoIndErro = true;
  const String entrada = EntradaConCodigo(CodigoComoTexto(pVaCodigo), mensaje);
  if (gBoCacheLogErrores) {
    AgregarACache(PrimerosCaracteres(entrada));
    return;
  }
  GrabarEnTabla(entrada, PrimerosCaracteres(entrada));
}

// Without a code there is no bold prefix, and the message goes whole to the cache or the table,
// also as the first entry of a row.
void TDtmGnLibre::GrabarLogQ2(const String& pStMenErro) {
  const String mensaje = LimpiarMensaje(pStMenErro);
  gBoIndErro = true;
  if (gBoCacheLogErrores) {
    AgregarACache(mensaje);
    return;
  }
  GrabarEnTabla(mensaje, mensaje);
}

// Appends when the log identity (company, session, user, program, thread) already has a row,
// otherwise inserts one. With no row for session 7, the first error inserts it and the second is
// added to its text.
void TDtmGnLibre::GrabarEnTabla(const String& pStEntrada, const String& pStPrimeraEntrada) {
  try {
    int conteo = 0;
    {
      CerrarAlSalir cerrar(*QryGnDlogeCount);
      QryGnDlogeCount->Close();
      QryGnDlogeCount->ParamByName(u"PSM_COD_EMPR").SetAsSmallInt(gSmCodigoEmpresa);
      QryGnDlogeCount->ParamByName(u"PIN_RMT_LOGP").SetAsInteger(gInRmtLogP);
      QryGnDlogeCount->ParamByName(u"PST_COD_USUA").SetAsString(CodigoNormalizado(gStCodUsua));
      QryGnDlogeCount->ParamByName(u"PST_COD_PROG").SetAsString(CodigoNormalizado(gStCodProg));
      QryGnDlogeCount->ParamByName(u"PIN_RMT_THRD").SetAsInteger(gInRmtThrd);
      QryGnDlogeCount->Open();
      conteo = QryGnDlogeCount->FieldByName(u"CONTEO")->AsInteger();
    }
    if (conteo > 0) {
      QryUpdGnDloge->ParamByName(u"PST_TXT_ERRO").SetAsMemo(pStEntrada);
      QryUpdGnDloge->ParamByName(u"PSM_COD_EMPR").SetAsSmallInt(gSmCodigoEmpresa);
      QryUpdGnDloge->ParamByName(u"PIN_RMT_LOGP").SetAsInteger(gInRmtLogP);
      QryUpdGnDloge->ParamByName(u"PST_COD_USUA").SetAsString(CodigoNormalizado(gStCodUsua));
      QryUpdGnDloge->ParamByName(u"PST_COD_PROG").SetAsString(CodigoNormalizado(gStCodProg));
      QryUpdGnDloge->ParamByName(u"PIN_RMT_THRD").SetAsInteger(gInRmtThrd);
      QryUpdGnDloge->ExecSQL();
    } else {
      QryGnDlogeIns->ParamByName(u"PST_ACT_USUA").SetAsString(gStCodUsua);
      QryGnDlogeIns->ParamByName(u"PDT_ACT_HORA").SetAsDateTime(rtl::Now());
      QryGnDlogeIns->ParamByName(u"PST_ACT_ESTA").SetAsString(u"A");
      QryGnDlogeIns->ParamByName(u"PSM_COD_EMPR").SetAsSmallInt(gSmCodigoEmpresa);
      QryGnDlogeIns->ParamByName(u"PIN_RMT_LOGP").SetAsInteger(gInRmtLogP);
      QryGnDlogeIns->ParamByName(u"PST_COD_USUA").SetAsString(gStCodUsua);
      QryGnDlogeIns->ParamByName(u"PST_COD_PROG").SetAsString(gStCodProg);
      QryGnDlogeIns->ParamByName(u"PDT_FEC_PROC").SetAsDateTime(gDtFecProc);
      // Only the "ORA" insert writes RMT_ERRO, so the parameter may be absent; FindParam lets the
      // same code serve both statements.
      if (data::TParam* numero = QryGnDlogeIns->FindParam(u"PIN_RMT_ERRO")) numero->SetAsInteger(0);
      QryGnDlogeIns->ParamByName(u"PIN_RMT_THRD").SetAsInteger(gInRmtThrd);
      QryGnDlogeIns->ParamByName(u"PST_TXT_ERRO").SetAsMemo(pStPrimeraEntrada);
      QryGnDlogeIns->ExecSQL();
    }
  } catch (rtl::Exception& e) {
    // Caught by reference and rethrown with a bare throw, so callers still receive the original
    // exception type, with the prefix added.
    e.SetMessage(u"Error GrabarLog: " + e.Message());
    throw;
  }
}

void TDtmGnLibre::GrabarTitulo(const String& pStMenErro) { gTxArcErro.Writeln(pStMenErro + u" "); }

// Only reports the current time as the end; no query is closed and no pending cache entry is
// written here.
void TDtmGnLibre::CerrarLog(rtl::TDateTime /*pDtHorInic*/, rtl::TDateTime& pDtHorFina) const {
  pDtHorFina = rtl::Now();
}
