// The error report of a run: the client-side error list, then the run's log rows from the
// application server, under the company's header.
#include "framework/Ugnproce.h"
#include "library/UGnLibre.h"
#include "platform/report/layout_location.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/datetime_format.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"

using rtl::String;

namespace {

constexpr const rtl::Char* kTituloPorDefecto = u"Reporte Errores";

// A report printed before the log was first written (the server logged the run) has no codes
// of the library's own: the session's identify it then.
String DelLibreriaODeLaSesion(const String& pStPropio, const String& pStSesion) {
  return rtl::Trim(pStPropio).empty() ? pStSesion : pStPropio;
}

// The saved document's title: "Reporte Errores - <company> - <date>".
String TituloDocumento(const String& pStTitulo, const data::TDataSet& pQryGnEmpre) {
  String titulo = rtl::Trim(pStTitulo).empty() ? String(kTituloPorDefecto) : rtl::Trim(pStTitulo);
  if (auto* empresa = pQryGnEmpre.FindField(u"NOM_EMPR"); empresa && !empresa->IsNull())
    titulo += u" - " + rtl::Trim(empresa->AsString());
  return titulo + u" - " + rtl::DateToStr(rtl::Date());
}

}  // namespace

void TDtmGnLibre::PrepararRptErrores() {
  QryGnDloge->Params().CreateParam(data::ftSmallint, u"PSM_COD_EMPR", data::ptInput);
  QryGnDloge->Params().CreateParam(data::ftInteger, u"PIN_RMT_LOGP", data::ptInput);
  QryGnDloge->Params().CreateParam(data::ftString, u"PST_COD_PROG", data::ptInput);
  QryGnDloge->AddField(u"COD_EMPR", data::ftSmallint, 0, true);
  QryGnDloge->AddField(u"RMT_LOGP", data::ftInteger, 0, true);
  QryGnDloge->AddField(u"COD_USUA", data::ftFixedChar, 8, true);
  QryGnDloge->AddField(u"COD_PROG", data::ftFixedChar, 8, true);
  QryGnDloge->AddField(u"FEC_PROC", data::ftDateTime, 0, true);
  QryGnDloge->AddField(u"RMT_ERRO", data::ftInteger, 0, true);
  QryGnDloge->AddField(u"TXT_ERRO", data::ftMemo);

  frxDtsErrorres->SetUserName(u"CdsRptErrores");
  frxDtsErrorres->SetDataSet(CdsRptErrores);
  frxDtsGnEmpre->SetUserName(u"QryGnEmpre");
  frxDtsGnDloge->SetUserName(u"QryGnDloge");
  frxDtsGnDloge->SetDataSet(QryGnDloge);
  for (const report::TReportDataSet* dataSet : {frxDtsErrorres, frxDtsGnEmpre, frxDtsGnDloge})
    RptErrores->AddDataSet(dataSet);
  RptErrores->OnGetValue = [this](const String& VarName, ole::Variant& Value) {
    RptErroresGetValue(VarName, Value);
  };
}

void TDtmGnLibre::GenerarRptError(rtl::Integer pInSessionID, framework::SClientDataSet* pQryGnEmpre,
                                  bool /*pBoCliente*/) {
  if (!pQryGnEmpre) throw rtl::EDatabaseError(u"GenerarRptError: falta el data set de la empresa");
  // Read here rather than with the module, so that a module whose layout is missing still loads.
  if (RptErrores->ReportName().empty())
    RptErrores->LoadFromFile(report::LayoutFilePath(u"RptErrores.layout.json"));
  frxDtsGnEmpre->SetDataSet(pQryGnEmpre);
  QryGnDloge->SetRemoteServer(pQryGnEmpre->RemoteServer());
  QryGnDloge->Close();
  QryGnDloge->Params().ParamByName(u"PSM_COD_EMPR").SetAsSmallInt(gSmCodigoEmpresa);
  QryGnDloge->Params().ParamByName(u"PIN_RMT_LOGP").SetAsInteger(pInSessionID);
  QryGnDloge->Open();
  RptErrores->SetTitle(TituloDocumento(gStTituloRpt, *pQryGnEmpre));
  RptErrores->PrepareReport(true);
  RptErrores->ShowPreparedReport();
}

void TDtmGnLibre::RptErroresGetValue(const String& VarName, ole::Variant& Value) {
  if (VarName == u"gStCodUsua")
    Value = DelLibreriaODeLaSesion(gStCodUsua, framework::gStCodiUsua);
  else if (VarName == u"gStNomProg")
    Value = DelLibreriaODeLaSesion(gStCodProg, framework::gStNombProg);
  else if (VarName == u"gStTituloReporte")
    Value = rtl::Trim(gStTituloRpt).empty() ? String(kTituloPorDefecto) : gStTituloRpt;
  else if (VarName == u"gStRptDefinicion")
    Value = gStRptDefinicion;
}
