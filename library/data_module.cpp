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

// Builds a component owned by the returned pointer, with its name already set when the module's
// member receives it.
template <class T>
std::unique_ptr<T> Componente(const char16_t* nombre) {
  auto componente = std::make_unique<T>();
  componente->SetName(nombre);
  return componente;
}

}  // namespace

TDtmGnLibre::TDtmGnLibre(vcl::TComponent* AOwner)
    : vcl::TDataModule(AOwner),
      QryPais(Componente<framework::SClientDataSet>(u"QryPais")),
      QryDpto(Componente<framework::SClientDataSet>(u"QryDpto")),
      QryMpio(Componente<framework::SClientDataSet>(u"QryMpio")),
      QryLoca(Componente<framework::SClientDataSet>(u"QryLoca")),
      CdsRptErrores(Componente<data::TClientDataSet>(u"CdsRptErrores")),
      CdsRptErrorAux(Componente<data::TClientDataSet>(u"CdsRptErrorAux")),
      QryTemporal(Componente<framework::SQuery>(u"QryTemporal")),
      QryInsGnDloge(Componente<framework::SQuery>(u"QryInsGnDloge")),
      DBGnLibre(Componente<framework::SDatabase>(u"DBGnLibre")),
      QryUpdGnDloge(Componente<framework::SQuery>(u"QryUpdGnDloge")),
      QryGnProgr(Componente<framework::SQuery>(u"QryGnProgr")),
      QryGnDloge(Componente<framework::SClientDataSet>(u"QryGnDloge")),
      QryInsGnDlogeCache(Componente<dac::TADQuery>(u"QryInsGnDlogeCache")),
      QryGnDlogeCount(Componente<framework::SQuery>(u"QryGnDlogeCount")),
      QryGnDlogeIns(Componente<framework::SQuery>(u"QryGnDlogeIns")) {
  SetName(u"DtmGnLibre");
  // The columns are declared here because PrepararListaErrores calls CreateDataSet, which builds
  // the dataset from its field definitions.
  CdsRptErrores->AddField(u"TXT_ERRO", data::ftString, 1024);
  CdsRptErrorAux->AddField(u"TEX_EROR", data::ftMemo);
  QryGnDloge->SetProviderName(u"DtsPGnDloge");

  DBGnLibre->SetLoginPrompt(false);
  DBGnLibre->SetSTransac(false);
  DBGnLibre->SetSIsolationLevel(0);
  // The handler captures this, which holds because the connection is owned by the module. It must
  // be assigned before the first Open, or that session would miss its settings.
  DBGnLibre->AfterConnect = [this](dac::TADConnection* Sender) { DBGnLibreAfterConnect(Sender); };
  // Columns arriving as the left type are exposed as the right one, so decimal values are read as
  // floating point and carry its precision limits.
  DBGnLibre->FormatOptions().MapRules = {
      {data::ftBCD, data::ftFloat},
      {data::ftFMTBcd, data::ftFloat},
      {data::ftTimeStamp, data::ftDateTime},
      {data::ftWideString, data::ftString},
  };

  // The initializer list has already built every query, so the pointers are valid here. The client
  // datasets are not in this list and do not use DBGnLibre through it.
  for (dac::TADQuery* query : ConsultasDirectas()) query->SetConnection(DBGnLibre.get());

  // The key ignores case and trailing blanks in the stored user and program, while the parameters
  // are only upper-cased. RMT_ERRO is selected but not filtered, so several rows can match one
  // key.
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
  // The parameter exists only once the statement text has been assigned, so its type is set after
  // AsignarLineas.
  QryGnProgr->ParamByName(u"PSTCODPROG").SetDataType(data::ftString);
  // Uses the same key as QryInsGnDloge but always returns a single row; no match shows as CONTEO =
  // 0, not as an empty result.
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
  // Posted rows stay in memory until the updates are applied, so appending to this query does not
  // write to the database by itself.
  QryInsGnDlogeCache->SetCachedUpdates(true);
  QryInsGnDlogeCache->UpdateOptions().UpdateTableName = u"GN_DLOGE";
  // RMT_ERRO is part of the row key here because the other columns can repeat across entries. The
  // next setting declares it as generated by the database.
  QryInsGnDlogeCache->UpdateOptions().KeyFields = u"COD_EMPR;RMT_LOGP;COD_USUA;COD_PROG;RMT_ERRO;RMT_THRD";
  QryInsGnDlogeCache->SetAutoIncFields(u"RMT_ERRO");
}

TDtmGnLibre::~TDtmGnLibre() = default;

rtl::String TDtmGnLibre::ProgramaEjecutable() {
  // The path is dropped first, then the extension in whatever case: a file named Nomina.EXE gives
  // Nomina. Every occurrence of .exe is removed, not just a final one.
  return rtl::StringReplace(rtl::ExtractFileName(vcl::Application()->ExeName()), u".exe", u"",
                            rtl::ReplaceFlag::All | rtl::ReplaceFlag::IgnoreCase);
}

// The pointers are borrowed from the module's members and must not be deleted or outlive it. A new
// query meant to run on DBGnLibre has to be added here, with the array size raised, or the
// constructor will not connect it.
std::array<dac::TADQuery*, 7> TDtmGnLibre::ConsultasDirectas() const {
  return {QryTemporal.get(),        QryInsGnDloge.get(),   QryUpdGnDloge.get(), QryGnProgr.get(),
          QryInsGnDlogeCache.get(), QryGnDlogeCount.get(), QryGnDlogeIns.get()};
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
