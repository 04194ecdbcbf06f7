#include "process/UInsCalc.h"

#include "entry/DeploymentConstants.h"
#include "framework/Ugnproce.h"
#include "library/UGnLibre.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/datetime_format.h"
#include "platform/rtl/datetime_parse.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/numbers.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/message_box_flags.h"
#include "platform/vcl/screen.h"
#include "process/DInsCalc.h"
#include "process/PeriodTable.h"

using rtl::String;

TFrmInsCalc* FrmInsCalc = nullptr;
TDtmGnLibre* DtmGnLibre = nullptr;

rtl::TDateTime gDtFecInicPeri = 0;
rtl::TDateTime gDtFecFinaPeri = 0;
// 0 means the year has not been read yet; ChkEvalDesClick then calls FecProce.
rtl::Integer gInAnoProc = 0;
rtl::Integer gInNroMeta = 0;
// How many periods the goal's year has, not which one is chosen: that is the combo box index.
rtl::Integer gInNroPeri = 0;

namespace {

constexpr const rtl::Char* kSeleccionePeriodo = u"Seleccione Periodo";

template <class T>
T* Componente(TFrmInsCalc* forma, vcl::TWinControl* padre, const rtl::Char* nombre, int left, int top,
              int width, int height) {
  T* componente = rtl::Create<T>(forma);
  componente->SetName(nombre);
  componente->SetParent(padre);
  componente->SetBounds(left, top, width, height);
  return componente;
}

vcl::TLabel* Etiqueta(TFrmInsCalc* forma, vcl::TWinControl* padre, const rtl::Char* nombre, int left, int top,
                      const rtl::Char* caption, bool negrita = false) {
  auto* etiqueta = Componente<vcl::TLabel>(forma, padre, nombre, left, top, 0, 13);
  etiqueta->SetCaption(caption);
  if (negrita) etiqueta->Font().SetStyle({vcl::fsBold});
  return etiqueta;
}

// The date field is written and read with the same settings, so the two always agree.
String TextoFecha(rtl::TDateTime fecha) { return rtl::DateToStr(fecha, rtl::FormatSettings()); }
// Throws on text that is not a date. edtFecInicExit turns that into a message, while
// ZSDBQbe1SetupParametros uses TryStrToDate instead.
rtl::TDateTime FechaDeTexto(const String& texto) { return rtl::StrToDate(texto, rtl::FormatSettings()); }

}  // namespace

void MostrarError(const String& pStMensaje) {
  vcl::Application()->MessageBox(pStMensaje, vcl::Application()->Title(), vcl::MB_ICONERROR | vcl::MB_OK);
}

TFrmInsCalc::TFrmInsCalc(rtl::TComponent* AOwner) : framework::TFrmFormaProcesos(AOwner) {
  // The data module's after-open handler writes into this form while it is being created.
  FrmInsCalc = this;
  SetName(u"FrmInsCalc");
  SetCaption(u"FrmInsCalc - Liquidacion Insignias");
  SetClientWidth(648);
  SetClientHeight(517);
  Font().SetName(u"MS Sans Serif");

  PgeProceso = Componente<vcl::TPageControl>(this, ScBFrm, u"PgeProceso", 16, 92, 609, 245);
  PgeProceso->SetAnchors({vcl::akLeft, vcl::akTop, vcl::akRight});
  TbsRegistros = rtl::Create<vcl::TTabSheet>(this);
  TbsRegistros->SetName(u"TbsRegistros");
  TbsRegistros->SetPageControl(PgeProceso);
  TbsRegistros->SetCaption(u"Empleados a Procesar");
  TbsProgreso = rtl::Create<vcl::TTabSheet>(this);
  TbsProgreso->SetName(u"TbsProgreso");
  TbsProgreso->SetPageControl(PgeProceso);
  TbsProgreso->SetCaption(u"Estadísticas del Proceso");
  PgeProceso->SetActivePage(TbsRegistros);

  lblSubProceso = Etiqueta(this, TbsProgreso, u"lblSubProceso", 16, 24, u"Procesando...", true);
  GroupBox1 = Componente<vcl::TGroupBox>(this, TbsProgreso, u"GroupBox1", 16, 40, 569, 105);
  GroupBox1->SetCaption(u"");
  Label1 = Etiqueta(this, GroupBox1, u"Label1", 16, 24, u"Último Registro Procesado:", true);
  Label2 = Etiqueta(this, GroupBox1, u"Label2", 16, 48, u"Tiempo Transcurrido:", true);
  LblNomEmpl = Etiqueta(this, GroupBox1, u"LblNomEmpl", 176, 24, u"Último Empleado");
  LblEllapsed = Etiqueta(this, GroupBox1, u"LblEllapsed", 176, 48, u"Lapso");
  LblItemActual = Etiqueta(this, GroupBox1, u"LblItemActual", 486, 24, u"0 de 0");
  LblItemActual->SetAnchors({vcl::akTop, vcl::akRight});
  GgePorProc = Componente<vcl::TGauge>(this, GroupBox1, u"GgePorProc", 16, 72, 537, 14);
  GgePorProc->SetAnchors({vcl::akTop, vcl::akRight});
  GgePorProc->SetProgress(0);
  BitBtnActualizar = Componente<vcl::TBitBtn>(this, TbsProgreso, u"BitBtnActualizar", 246, 147, 94, 29);
  BitBtnActualizar->SetCaption(u"Actualizar");
  BitBtnActualizar->SetTabStop(true);

  DBGFrm = Componente<framework::TTarvexDBgrid>(this, TbsRegistros, u"DBGFrm", 9, 16, 572, 185);
  DBGFrm->SetAnchors({vcl::akLeft, vcl::akTop, vcl::akRight});
  DBGFrm->SetDataSource(DtsFrm.get());
  for (const rtl::Char* campo : {u"COD_EMPL", u"NOM_EMPL", u"APE_EMPL"})
    DBGFrm->Columns().Add()->SetFieldName(campo);
  DBGFrm->SetTabStop(true);

  BitBtnErrores = Componente<vcl::TBitBtn>(this, PnlOkCancel, u"BitBtnErrores", 224, 8, 89, 33);
  BitBtnErrores->SetCaption(u"&Errores");
  BitBtnErrores->SetEnabled(false);
  BitBtnErrores->SetTabStop(true);
  LblNroReg = Etiqueta(this, TbsRegistros, u"LblNroReg", 8, 0, u"Nro. Registros ( 0 )");
  Label3 = Etiqueta(this, ScBFrm, u"Label3", 20, 13, u"Fecha Proceso");
  ZsFecInic = Componente<framework::TZsFecha>(this, ScBFrm, u"ZsFecInic", 106, 29, 28, 28);
  ZsFecInic->SetFlat(true);
  ZsFecInic->SetNumGlyphs(2);
  edtFecInic = Componente<vcl::TEdit>(this, ScBFrm, u"edtFecInic", 20, 32, 80, 21);
  edtFecInic->SetTabStop(true);
  ChkEvalDes = Componente<vcl::TCheckBox>(this, ScBFrm, u"ChkEvalDes", 20, 69, 209, 17);
  ChkEvalDes->SetCaption(u"Evaluacion de Desempeño");
  ChkEvalDes->SetTabStop(true);
  CmbSemestre = Componente<vcl::TComboBox>(this, ScBFrm, u"CmbSemestre", 152, 32, 145, 21);
  CmbSemestre->SetStyle(vcl::csDropDown);
  CmbSemestre->SetText(kSeleccionePeriodo);
  CmbSemestre->SetVisible(false);
  CmbSemestre->SetTabStop(true);
  LblPeriodo = Componente<vcl::TLabel>(this, ScBFrm, u"LblPeriodo", 303, 35, 286, 13);
  LblPeriodo->SetCaption(u"");

  // The inherited components as this form places and names them.
  ZSDBQbe1->SetTag(1);
  ZSDBQbe1->SetBounds(111, 8, ZSDBQbe1->Width(), 33);
  BitBtnAcepta->SetBounds(16, 8, 89, 33);
  // Outside the visible part of the 329-pixel panel: this form has no help or cancel.
  BitBtnAyuda->SetBounds(375, 41, BitBtnAyuda->Width(), BitBtnAyuda->Height());
  BitBtnCancela->SetBounds(354, 41, BitBtnCancela->Width(), BitBtnCancela->Height());
  ZNotas1->SetTituloForma(u"Liquidacion Insignias");
  DCOMCnction->SetServerGUID(entry::kServerGUID);
  DCOMCnction->SetServerName(entry::kServerName);

  edtFecInic->OnKeyPress = [this](rtl::TObject* Sender, rtl::Char& Key) { edtFecInicKeyPress(Sender, Key); };
  edtFecInic->OnChange = [this](rtl::TObject* Sender) { edtFecInicChange(Sender); };
  edtFecInic->OnExit = [this](rtl::TObject* Sender) { edtFecInicExit(Sender); };
  ZsFecInic->OnClick = [this](rtl::TObject* Sender) { ZsFecInicClick(Sender); };
  ChkEvalDes->OnClick = [this](rtl::TObject* Sender) { ChkEvalDesClick(Sender); };
  CmbSemestre->OnChange = [this](rtl::TObject* Sender) { CmbSemestreChange(Sender); };
  ZSDBQbe1->OnClick = [this](rtl::TObject* Sender) { ZSDBQbe1Click(Sender); };
  ZSDBQbe1->OnSetupParametros = [this](rtl::TObject* Sender) { ZSDBQbe1SetupParametros(Sender); };
  BitBtnAcepta->OnClick = [this](rtl::TObject* Sender) { BitBtnAceptaClick(Sender); };
  BitBtnActualizar->OnClick = [this](rtl::TObject* Sender) { BitBtnActualizarClick(Sender); };
  BitBtnErrores->OnClick = [this](rtl::TObject* Sender) { BitBtnErroresClick(Sender); };
}

TFrmInsCalc::~TFrmInsCalc() {
  // A later form may have put itself in FrmInsCalc by now; its pointer must stay.
  if (FrmInsCalc == this) FrmInsCalc = nullptr;
}

void TFrmInsCalc::BeforeDestruction() {
  TFrmFormaProcesos::BeforeDestruction();
  // The data module outlives the form: nothing of it may point into the form any more. The
  // components are still whole here; in the destructor they are gone.
  if (DtmInsCalc != nullptr) {
    for (framework::SClientDataSet* consulta : {DtmInsCalc->QryQbe.get(), DtmInsCalc->QryBpObari.get(),
                                                DtmInsCalc->QryEdDfome.get(), DtmInsCalc->QryEdEvalu.get()}) {
      // A query already tied to another form's connection is left alone.
      if (consulta->RemoteServer() != DCOMCnction) continue;
      try {
        consulta->Close();
      } catch (...) {
        // Closing a client data set only lets its rows go; nothing is left to report.
      }
      // Reached after a failed Close too, so the query does not keep a connection that goes away
      // with the form.
      consulta->SetRemoteServer(nullptr);
    }
  }
  ZSDBQbe1->SetDataset(nullptr);
  DtsFrm->SetDataSet(nullptr);
}

void TFrmInsCalc::FormCreate(rtl::TObject* Sender) {
  gDtFecInicPeri = 0;
  gDtFecFinaPeri = 0;
  gInAnoProc = 0;
  gInNroMeta = 0;
  gInNroPeri = 0;
  for (framework::SClientDataSet* consulta : {DtmInsCalc->QryQbe.get(), DtmInsCalc->QryBpObari.get(),
                                              DtmInsCalc->QryEdDfome.get(), DtmInsCalc->QryEdEvalu.get()})
    consulta->SetRemoteServer(DCOMCnction);
  ZSDBQbe1->SetDataset(DtmInsCalc->QryQbe.get());
  DtsFrm->SetDataSet(DtmInsCalc->QryQbe.get());
  framework::gStNombProg = u"ZInsCalc";
  TFrmFormaProcesos::FormCreate(Sender);
  edtFecInic->SetText(TextoFecha(DtmGnLibre->PrimerDiaDelMes(rtl::Date())));
  EnabledTabProgreso(false);
}

void TFrmInsCalc::FormResize(rtl::TObject* Sender) {
  TFrmFormaProcesos::FormResize(Sender);
  BitBtnActualizar->SetLeft((TbsProgreso->Width() - BitBtnActualizar->Width()) / 2);
}

void TFrmInsCalc::cmbEmpresaChange(rtl::TObject* Sender) {
  TFrmFormaProcesos::cmbEmpresaChange(Sender);
  CmbSemestre->Hide();
  ChkEvalDes->SetChecked(false);
}

// Switches between choosing and running. While true, the company, the employee query button and
// the grid are locked and the Errors button is enabled; false, as FormCreate sets it, brings the
// choosing state back.
void TFrmInsCalc::EnabledTabProgreso(bool pEnabled) {
  TbsProgreso->SetTabVisible(pEnabled);
  PgeProceso->SetActivePage(pEnabled ? TbsProgreso : TbsRegistros);
  BitBtnErrores->SetEnabled(pEnabled);
  ZSDBQbe1->SetEnabled(!pEnabled);
  cmbEmpresa->SetEnabled(!pEnabled);
  DBGFrm->SetEnabled(!pEnabled);
}

void TFrmInsCalc::OnBeforeProceso(rtl::TObject*) { EnabledTabProgreso(true); }

// Keeps the year alone: 15 March 2025 gives 2025. Unreadable text throws before the assignment, so
// gInAnoProc then holds its earlier value.
void TFrmInsCalc::FecProce() {
  rtl::Word ano = 0, mes = 0, dia = 0;
  rtl::DecodeDate(FechaDeTexto(edtFecInic->Text()), ano, mes, dia);
  gInAnoProc = ano;
}

// Callers pass 0 or -1. The set is closed first, since an open one cannot be created anew.
void TFrmInsCalc::VaciarEmpleados(rtl::SmallInt pSmCodEmpr) {
  framework::SClientDataSet& consulta = *DtmInsCalc->QryQbe;
  consulta.Close();
  consulta.Params().ParamByName(u"P_COD_EMPR").SetAsSmallInt(pSmCodEmpr);
  // No company has that code, so its list is empty: it opens empty here rather than asking the
  // server, which refuses a company the user may not see (and would be asked on every key).
  consulta.CreateDataSet();
}

void TFrmInsCalc::edtFecInicKeyPress(rtl::TObject*, rtl::Char& Key) {
  const bool digito = Key >= u'0' && Key <= u'9';
  if (!digito && Key != rtl::FormatSettings().DateSeparator && Key != u'\b') Key = 0;
}

void TFrmInsCalc::edtFecInicChange(rtl::TObject*) {
  VaciarEmpleados(0);
  FecProce();
  ChkEvalDes->SetChecked(false);
}

void TFrmInsCalc::edtFecInicExit(rtl::TObject*) {
  try {
    if (!edtFecInic->Text().empty())
      edtFecInic->SetText(TextoFecha(DtmGnLibre->PrimerDiaDelMes(FechaDeTexto(edtFecInic->Text()))));
    FecProce();
  } catch (const rtl::EAbort&) {
    throw;
  } catch (...) {
    vcl::MessageDlg(u"Formato de Fecha Invalido!!!", vcl::mtError, {vcl::mbOK}, 0);
    vcl::Screen()->SetCursor(vcl::crDefault);
    edtFecInic->SetFocus();
  }
}

void TFrmInsCalc::ZsFecInicClick(rtl::TObject*) {
  if (ZsFecInic->Date() != framework::TZsFecha::kUnknown) edtFecInic->SetText(ZsFecInic->Date());
  VaciarEmpleados(-1);
}

// Does not return: Abort throws EAbort, which ends ChkEvalDesClick after the message. The checks
// that call this therefore need no return of their own, and the box must be unticked before the
// throw.
void TFrmInsCalc::RechazarEvaluacion(const String& pStMensaje) {
  ChkEvalDes->SetChecked(false);
  MostrarError(pStMensaje);
  rtl::Abort();
}

void TFrmInsCalc::ChkEvalDesClick(rtl::TObject*) {
  if (!ChkEvalDes->Checked()) {
    CmbSemestre->Hide();
    LblPeriodo->SetCaption(u"");
    return;
  }
  CmbSemestre->SetItemIndex(-1);
  CmbSemestre->SetText(kSeleccionePeriodo);
  gInNroPeri = 0;
  if (gInAnoProc == 0) FecProce();
  const rtl::SmallInt empresa = CodigoEmpresa();
  const String ano = rtl::IntToStr(gInAnoProc);

  framework::SClientDataSet& objetivos = *DtmInsCalc->QryBpObari;
  objetivos.Close();
  objetivos.Params().ParamByName(u"P_COD_EMPR").SetAsSmallInt(empresa);
  objetivos.Open();
  if (objetivos.IsEmpty())
    RechazarEvaluacion(
        u"No Existe objetivo de area para el proceso de Insignias.\r\nPor favor válide el programa ZBpObjar");

  framework::SClientDataSet& metas = *DtmInsCalc->QryEdDfome;
  metas.Close();
  metas.Params().ParamByName(u"P_COD_EMPR").SetAsSmallInt(empresa);
  for (const rtl::Char* campo : {u"COD_PERS", u"COD_OBES", u"COD_AREA", u"COD_OBAR"})
    metas.Params().ParamByName(String(u"P_") + campo).SetAsString(objetivos.FieldByName(campo)->AsString());
  metas.Params().ParamByName(u"P_ANO_META").SetAsInteger(gInAnoProc);
  metas.Open();
  if (metas.IsEmpty())
    RechazarEvaluacion(u"No existe meta para el proceso de insignias año " + ano +
                       u".\r\nPor favor verifique el programa ZEdMetas.");
  gInNroMeta = metas.FieldByName(u"RMT_OMET")->AsInteger();

  framework::SClientDataSet& periodos = *DtmInsCalc->QryEdEvalu;
  periodos.Close();
  periodos.Params().ParamByName(u"P_COD_EMPR").SetAsInteger(empresa);
  periodos.Params().ParamByName(u"P_ANO_OMET").SetAsInteger(gInAnoProc);
  periodos.Params().ParamByName(u"P_RMT_OMET").SetAsInteger(gInNroMeta);
  periodos.Open();
  if (periodos.IsEmpty())
    RechazarEvaluacion(u"No existe periodos establecidos para ejecutar el proceso de insignias año " + ano +
                       u".\r\nPor favor verifique la tabla ED_EVALU.");
  CmbSemestre->Items().Clear();
  gInNroPeri = periodos.RecordCount();
  for (; !periodos.Eof(); periodos.Next())
    CmbSemestre->Items().Add(periodos.FieldByName(u"TRI_MEST")->AsString() + u" Periodo");
  CmbSemestre->Show();
}

void TFrmInsCalc::CmbSemestreChange(rtl::TObject*) {
  VaciarEmpleados(0);
  FecProce();
  if (auto periodo = PeriodoEvaluacion(gInNroPeri, CmbSemestre->ItemIndex(), gInAnoProc))
    LblPeriodo->SetCaption(periodo->Etiqueta);
}

void TFrmInsCalc::ZSDBQbe1Click(rtl::TObject*) {
  const bool evaluacion = ChkEvalDes->Checked();
  if (evaluacion && CmbSemestre->ItemIndex() == -1) {
    MostrarError(u"Debe seleccionar un periodo.");
    rtl::Abort();
  }
  if (edtFecInic->Text().empty()) {
    MostrarError(u"Debe seleccionar la fecha de proceso.");
    rtl::Abort();
  }
  // A year split into periods the table does not know has no range: no run may go out with the
  // range of an earlier choice.
  if (evaluacion && !PeriodoEvaluacion(gInNroPeri, CmbSemestre->ItemIndex(), gInAnoProc)) {
    MostrarError(u"No se puede determinar el rango de fechas del periodo: el año " +
                 rtl::IntToStr(gInAnoProc) + u" tiene " + rtl::IntToStr(gInNroPeri) +
                 u" periodos de evaluación y solo se admiten 1, 2, 3, 4, 6 o 12.");
    rtl::Abort();
  }
}

void TFrmInsCalc::ZSDBQbe1SetupParametros(rtl::TObject*) {
  // An unreadable date is not reported here: the zero date takes its place.
  if (!rtl::TryStrToDate(edtFecInic->Text(), gDtFecInicPeri, rtl::FormatSettings())) gDtFecInicPeri = 0;
  if (ChkEvalDes->Checked()) {
    if (auto periodo = PeriodoEvaluacion(gInNroPeri, CmbSemestre->ItemIndex(), gInAnoProc)) {
      gDtFecInicPeri = periodo->FecInic;
      gDtFecFinaPeri = periodo->FecFina;
    }
  } else {
    gDtFecInicPeri = DtmGnLibre->PrimerDiaDelMes(gDtFecInicPeri);
    gDtFecFinaPeri = DtmGnLibre->UltimoDiaDelMes(gDtFecInicPeri);
    LblPeriodo->SetCaption(u"");
  }
  data::TParams& parametros = ZSDBQbe1->Dataset()->Params();
  parametros.ParamByName(u"P_COD_EMPR").SetAsSmallInt(CodigoEmpresa());
  parametros.ParamByName(u"P_FEC_INIC").SetAsDate(gDtFecInicPeri);
  parametros.ParamByName(u"P_FEC_FINA").SetAsDate(gDtFecFinaPeri);
}
