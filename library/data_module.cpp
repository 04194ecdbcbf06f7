// The library data module: its components, their fixed settings and statements, and its own
// direct connection.
#include "framework/Ugnproce.h"
#include "library/UGnLibre.h"
#include "library/driver_statements.h"
#include "platform/rtl/file_names.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/application.h"

using rtl::String;

namespace {

template <class T>
T* Componente(rtl::TComponent* pDueno, const char16_t* nombre) {
  T* componente = rtl::Create<T>(pDueno);
  componente->SetName(nombre);
  return componente;
}

}  // namespace

TDtmGnLibre::TDtmGnLibre(rtl::TComponent* AOwner)
    : vcl::TDataModule(AOwner),
      QryPais(Componente<framework::SClientDataSet>(this, u"QryPais")),
      QryDpto(Componente<framework::SClientDataSet>(this, u"QryDpto")),
      QryMpio(Componente<framework::SClientDataSet>(this, u"QryMpio")),
      QryLoca(Componente<framework::SClientDataSet>(this, u"QryLoca")),
      CdsRptErrores(Componente<data::TClientDataSet>(this, u"CdsRptErrores")),
      RptErrores(Componente<report::TReport>(this, u"RptErrores")),
      frxDtsErrorres(Componente<report::TReportDataSet>(this, u"frxDtsErrorres")),
      frxDtsGnEmpre(Componente<report::TReportDataSet>(this, u"frxDtsGnEmpre")),
      CdsRptErrorAux(Componente<data::TClientDataSet>(this, u"CdsRptErrorAux")),
      QryTemporal(Componente<framework::SQuery>(this, u"QryTemporal")),
      QryInsGnDloge(Componente<framework::SQuery>(this, u"QryInsGnDloge")),
      DBGnLibre(Componente<framework::SDatabase>(this, u"DBGnLibre")),
      QryUpdGnDloge(Componente<framework::SQuery>(this, u"QryUpdGnDloge")),
      QryGnProgr(Componente<framework::SQuery>(this, u"QryGnProgr")),
      QryGnDloge(Componente<framework::SClientDataSet>(this, u"QryGnDloge")),
      frxDtsGnDloge(Componente<report::TReportDataSet>(this, u"frxDtsGnDloge")),
      QryInsGnDlogeCache(Componente<dac::TADQuery>(this, u"QryInsGnDlogeCache")),
      QryGnDlogeCount(Componente<framework::SQuery>(this, u"QryGnDlogeCount")),
      QryGnDlogeIns(Componente<framework::SQuery>(this, u"QryGnDlogeIns")) {
  SetName(u"DtmGnLibre");
  CdsRptErrores->AddField(u"TXT_ERRO", data::ftString, 1024);
  CdsRptErrorAux->AddField(u"TEX_EROR", data::ftMemo);
  QryGnDloge->SetProviderName(u"DtsPGnDloge");

  DBGnLibre->SetLoginPrompt(false);
  DBGnLibre->SetSTransac(false);
  DBGnLibre->SetSIsolationLevel(0);
  DBGnLibre->AfterConnect = [this](dac::TADConnection* Sender) { DBGnLibreAfterConnect(Sender); };
  DBGnLibre->FormatOptions().MapRules = {
      {data::ftBCD, data::ftFloat},
      {data::ftFMTBcd, data::ftFloat},
      {data::ftTimeStamp, data::ftDateTime},
      {data::ftWideString, data::ftString},
  };

  for (dac::TADQuery* query : ConsultasDirectas()) query->SetConnection(DBGnLibre);

  gnlibre::AsignarLineas(*QryInsGnDloge,
                         {
                             u"SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA,",
                             u"       COD_PROG, FEC_PROC, RMT_ERRO, RMT_THRD, TXT_ERRO",
                             u"FROM GN_DLOGE",
                             u"WHERE COD_EMPR = :PSM_COD_EMPR",
                             u"  AND RMT_LOGP = :PIN_RMT_LOGP",
                             u"  AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA)",
                             u"  AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG)",
                             u"  AND RMT_THRD = :PIN_RMT_THRD",
                         });
  gnlibre::AsignarLineas(
      *QryGnProgr, {u"SELECT COD_PROG", u"FROM GN_PROGR", u"WHERE UPPER (COD_PROG) = UPPER (:PSTCODPROG)"});
  QryGnProgr->ParamByName(u"PSTCODPROG").SetDataType(data::ftString);
  gnlibre::AsignarLineas(*QryGnDlogeCount, {
                                               u"SELECT COUNT(COD_EMPR) AS CONTEO",
                                               u"FROM GN_DLOGE",
                                               u"WHERE COD_EMPR = :PSM_COD_EMPR",
                                               u"  AND RMT_LOGP = :PIN_RMT_LOGP",
                                               u"  AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA)",
                                               u"  AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG)",
                                               u"  AND RMT_THRD = :PIN_RMT_THRD",
                                           });

  // Reads no rows: every row appended to it becomes an insert when the cache is applied.
  gnlibre::AsignarLineas(*QryInsGnDlogeCache, {
                                                  u"SELECT ACT_USUA, ACT_HORA, ACT_ESTA,",
                                                  u"COD_EMPR, RMT_LOGP, COD_USUA,",
                                                  u"COD_PROG, FEC_PROC, RMT_ERRO,",
                                                  u"RMT_THRD, TXT_ERRO",
                                                  u"FROM GN_DLOGE",
                                                  u"WHERE 1 = 0",
                                              });
  QryInsGnDlogeCache->SetCachedUpdates(true);
  QryInsGnDlogeCache->UpdateOptions().UpdateTableName = u"GN_DLOGE";
  QryInsGnDlogeCache->UpdateOptions().KeyFields = u"COD_EMPR;RMT_LOGP;COD_USUA;COD_PROG;RMT_ERRO;RMT_THRD";
  QryInsGnDlogeCache->SetAutoIncFields(u"RMT_ERRO");
  PrepararRptErrores();
}

TDtmGnLibre::~TDtmGnLibre() = default;

rtl::String TDtmGnLibre::ProgramaEjecutable() {
  // The path is dropped first, then the extension in whatever case: a file named Nomina.EXE gives
  // Nomina. Every occurrence of .exe is removed, not just a final one.
  return rtl::StringReplace(rtl::ExtractFileName(vcl::Application()->ExeName()), u".exe", u"",
                            rtl::ReplaceFlag::All | rtl::ReplaceFlag::IgnoreCase);
}

std::array<dac::TADQuery*, 7> TDtmGnLibre::ConsultasDirectas() const {
  return {QryTemporal,        QryInsGnDloge,   QryUpdGnDloge, QryGnProgr,
          QryInsGnDlogeCache, QryGnDlogeCount, QryGnDlogeIns};
}

void TDtmGnLibre::DBGnLibreAfterConnect(dac::TADConnection* Sender) {
  // These settings belong to the database session, so they are sent again after each new
  // connection. A driver without statements gives an empty list and nothing runs.
  for (const String& sentencia : gnlibre::SentenciasAlConectar(Sender->DriverName()))
    Sender->ExecSQL(sentencia);
}

framework::SDatabase& TDtmGnLibre::ConectarDBGnLibre() {
  // The definition is loaded only while disconnected and without a driver name, so settings
  // already present are not overwritten on a later call. The returned reference stays owned by the
  // module.
  if (!DBGnLibre->Connected() && DBGnLibre->DriverName().empty()) DBGnLibre->LoadDefinition();
  DBGnLibre->Open();
  return *DBGnLibre;
}
