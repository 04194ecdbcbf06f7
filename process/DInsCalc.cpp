#include "process/DInsCalc.h"

#include "platform/rtl/numbers.h"
#include "process/UInsCalc.h"

TDtmInsCalc* DtmInsCalc = nullptr;

namespace {

std::unique_ptr<framework::SClientDataSet> Consulta(const char16_t* nombre, const char16_t* proveedor,
                                                    const char16_t* sentencia) {
  auto consulta = std::make_unique<framework::SClientDataSet>();
  consulta->SetName(nombre);
  consulta->SetProviderName(proveedor);
  consulta->SetCommandText(sentencia);
  consulta->SetCompany(0);
  consulta->SetSAuditFields(false);
  return consulta;
}

// nombre goes without the colon it has in the statement: P_COD_EMPR feeds :P_COD_EMPR.
void Parametro(framework::SClientDataSet& consulta, data::TFieldType tipo, const char16_t* nombre) {
  consulta.Params().CreateParam(tipo, nombre, data::ptInput);
}

}  // namespace

TDtmInsCalc::TDtmInsCalc(rtl::TComponent* AOwner)
    : vcl::TDataModule(AOwner),
      QryQbe(Consulta(u"QryQbe", u"DtsPQbe",
                      u"SELECT DISTINCT A.COD_EMPL, B.NOM_EMPL, B.APE_EMPL FROM BP_ASINS A, BI_EMPLE B WHERE "
                      u"A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL AND A.COD_EMPR = :P_COD_EMPR AND "
                      u"A.FEC_ASIG BETWEEN :P_FEC_INIC AND :P_FEC_FINA")),
      frxPDFExport(std::make_unique<report::TPDFExport>()),
      frxSimpleTextExport(std::make_unique<report::TSimpleTextExport>()),
      QryBpObari(
          Consulta(u"QryBpObari", u"DtsPBpObari", u"SELECT * FROM BP_OBARI WHERE COD_EMPR = :P_COD_EMPR")),
      QryEdDfome(
          Consulta(u"QryEdDfome", u"DtsPEdDfome",
                   u"SELECT DISTINCT A.RMT_OMET FROM ED_FOMEI A, ED_DFOME B, BP_OBARI C WHERE A.COD_EMPR = "
                   u"B.COD_EMPR AND A.RMT_META = B.RMT_META AND B.COD_EMPR = C.COD_EMPR AND B.COD_PERS = "
                   u"C.COD_PERS AND B.COD_OBAR = C.COD_OBAR AND B.COD_OBES = C.COD_OBES AND B.COD_AREA = "
                   u"C.COD_AREA AND B.COD_EMPR = :P_COD_EMPR AND B.COD_PERS = :P_COD_PERS AND B.COD_OBES "
                   u"= :P_COD_OBES AND B.COD_AREA = :P_COD_AREA AND B.COD_OBAR = :P_COD_OBAR AND "
                   u"A.ANO_META = :P_ANO_META")),
      QryEdEvalu(
          Consulta(u"QryEdEvalu", u"DtsPEdEvalu",
                   u"SELECT DISTINCT PER_IODO, TRI_MEST FROM ED_EVALU WHERE COD_EMPR = :P_COD_EMPR AND "
                   u"ANO_OMET = :P_ANO_OMET AND RMT_OMET = :P_RMT_OMET ORDER BY 1")) {
  SetName(u"DtmInsCalc");

  QryQbe->SetTag(1);
  Parametro(*QryQbe, data::ftSmallint, u"P_COD_EMPR");
  Parametro(*QryQbe, data::ftDate, u"P_FEC_INIC");
  Parametro(*QryQbe, data::ftDate, u"P_FEC_FINA");
  QryQbe->AddField(u"COD_EMPL", data::ftFloat, 0, true).SetDisplayLabel(u"Identificación ");
  QryQbe->AddField(u"NOM_EMPL", data::ftString, 40).SetDisplayLabel(u"Nombres");
  QryQbe->AddField(u"APE_EMPL", data::ftString, 40).SetDisplayLabel(u"Apellidos");
  QryQbe->AfterOpen = [this](data::TDataSet* DataSet) { QryQbeAfterOpen(DataSet); };

  frxPDFExport->SetUseFileCache(true);
  frxPDFExport->SetShowProgress(true);
  frxPDFExport->SetOverwritePrompt(false);
  frxPDFExport->SetQuality(95);
  frxPDFExport->SetHTMLTags(true);
  frxPDFExport->SetProtectionFlags(report::ePrint | report::eModify | report::eCopy | report::eAnnot);

  frxSimpleTextExport->SetUseFileCache(true);
  frxSimpleTextExport->SetShowProgress(true);
  frxSimpleTextExport->SetOverwritePrompt(false);
  frxSimpleTextExport->SetFrames(false);
  frxSimpleTextExport->SetEmptyLines(false);
  frxSimpleTextExport->SetOEMCodepage(false);
  frxSimpleTextExport->SetDeleteEmptyColumns(true);

  Parametro(*QryBpObari, data::ftSmallint, u"P_COD_EMPR");
  QryBpObari->AddField(u"ACT_USUA", data::ftString, 8, true);
  QryBpObari->AddField(u"ACT_HORA", data::ftDateTime, 0, true);
  QryBpObari->AddField(u"ACT_ESTA", data::ftString, 1, true);
  QryBpObari->AddField(u"CAS_CONT", data::ftInteger);
  QryBpObari->AddField(u"ADJ_GUID", data::ftString, 36);
  QryBpObari->AddField(u"COD_EMPR", data::ftSmallint, 0, true);
  for (const char16_t* codigo : {u"COD_PERS", u"COD_OBES", u"COD_AREA", u"COD_OBAR"})
    QryBpObari->AddField(codigo, data::ftFixedChar, 8, true);
  QryBpObari->AddField(u"NOM_OBAR", data::ftString, 255, true);

  Parametro(*QryEdDfome, data::ftSmallint, u"P_COD_EMPR");
  for (const char16_t* codigo : {u"P_COD_PERS", u"P_COD_OBES", u"P_COD_AREA", u"P_COD_OBAR"})
    Parametro(*QryEdDfome, data::ftString, codigo);
  Parametro(*QryEdDfome, data::ftInteger, u"P_ANO_META");
  QryEdDfome->AddField(u"RMT_OMET", data::ftInteger, 0, true);

  Parametro(*QryEdEvalu, data::ftSmallint, u"P_COD_EMPR");
  Parametro(*QryEdEvalu, data::ftInteger, u"P_ANO_OMET");
  Parametro(*QryEdEvalu, data::ftInteger, u"P_RMT_OMET");
  QryEdEvalu->AddField(u"PER_IODO", data::ftInteger, 0, true);
  QryEdEvalu->AddField(u"TRI_MEST", data::ftString, 3);
}

TDtmInsCalc::~TDtmInsCalc() = default;

void TDtmInsCalc::QryQbeAfterOpen(data::TDataSet* DataSet) {
  // The module outlives the form, so the set may open when there is no label to write to.
  if (FrmInsCalc == nullptr) return;
  FrmInsCalc->LblNroReg->SetCaption(u"Nro. Registros ( " + rtl::IntToStr(DataSet->RecordCount()) + u" )");
}
