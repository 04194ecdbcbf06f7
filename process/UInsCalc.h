#pragma once
// TFrmInsCalc: the insignia liquidation's process form, the window the host embeds. The user
// enters the process date, may tie the run to an evaluation period of the year, selects the
// employees with the query-by-example button, starts the run and watches its progress.
#include "framework/TarvexDBgrid.h"
#include "framework/UFormaProcesos.h"
#include "framework/ZsFecha.h"
#include "platform/rtl/types.h"
#include "platform/vcl/check_box.h"
#include "platform/vcl/combo_box.h"
#include "platform/vcl/edit.h"
#include "platform/vcl/gauge.h"
#include "platform/vcl/group_box.h"
#include "platform/vcl/page_control.h"

class TDtmGnLibre;

// Requires: created, used and freed on the UI thread, with DtmInsCalc and DtmGnLibre alive.
class TFrmInsCalc : public framework::TFrmFormaProcesos {
 public:
  // Builds the components with their settings and binds the handlers; nothing is connected.
  // The form is FrmInsCalc from here until it is freed.
  explicit TFrmInsCalc(rtl::TComponent* AOwner);
  ~TFrmInsCalc() override;
  const char* ClassName() const noexcept override { return "TFrmInsCalc"; }
  // Lets go of the data module's queries before the connection and the controls go.
  void BeforeDestruction() override;

  // Binds the data module's queries to DCOMCnction and the employee query to the button and
  // the grid, sets the program code, runs the base form's creation (connection and login),
  // puts the first day of the current month into the date field and shows the list view.
  // Errors (a refused login, the server's) reach whoever creates the form.
  void FormCreate(rtl::TObject* Sender) override;
  // The base form's layout, then BitBtnActualizar centred in the progress tab.
  void FormResize(rtl::TObject* Sender) override;
  // The base form makes the chosen company current; the evaluation option goes off.
  void cmbEmpresaChange(rtl::TObject* Sender) override;

  // The running view (progress tab shown and active, errors button on, selection off) when
  // true; the list view when false.
  void EnabledTabProgreso(bool pEnabled);
  void OnBeforeProceso(rtl::TObject* Sender);
  // The year of the date field into the process year; a text that is no date raises
  // EConvertError and changes nothing.
  void FecProce();

  // ---- Handlers ---------------------------------------------------------------------------
  void edtFecInicKeyPress(rtl::TObject* Sender, rtl::Char& Key);
  void edtFecInicChange(rtl::TObject* Sender);
  void edtFecInicExit(rtl::TObject* Sender);
  void ZsFecInicClick(rtl::TObject* Sender);
  void ChkEvalDesClick(rtl::TObject* Sender);
  void CmbSemestreChange(rtl::TObject* Sender);
  void ZSDBQbe1Click(rtl::TObject* Sender);
  void ZSDBQbe1SetupParametros(rtl::TObject* Sender);
  // The run (UInsCalcRun.cpp).
  void BitBtnAceptaClick(rtl::TObject* Sender);
  void BitBtnActualizarClick(rtl::TObject* Sender);
  void BitBtnErroresClick(rtl::TObject* Sender);

  // ---- Components, in declared order (owned by the form) ----------------------------------
  vcl::TPageControl* PgeProceso = nullptr;
  vcl::TTabSheet* TbsRegistros = nullptr;
  vcl::TTabSheet* TbsProgreso = nullptr;
  vcl::TLabel* lblSubProceso = nullptr;
  vcl::TGroupBox* GroupBox1 = nullptr;
  vcl::TLabel* Label1 = nullptr;
  vcl::TLabel* Label2 = nullptr;
  vcl::TLabel* LblNomEmpl = nullptr;     // the monitor's current employee
  vcl::TLabel* LblEllapsed = nullptr;    // the monitor's elapsed time
  vcl::TLabel* LblItemActual = nullptr;  // the monitor's position ("0 de 0")
  vcl::TGauge* GgePorProc = nullptr;
  vcl::TBitBtn* BitBtnActualizar = nullptr;
  framework::TTarvexDBgrid* DBGFrm = nullptr;
  vcl::TBitBtn* BitBtnErrores = nullptr;
  vcl::TLabel* LblNroReg = nullptr;  // "Nro. Registros ( n )"
  vcl::TLabel* Label3 = nullptr;
  framework::TZsFecha* ZsFecInic = nullptr;
  vcl::TEdit* edtFecInic = nullptr;  // the process date, in the short date format
  vcl::TCheckBox* ChkEvalDes = nullptr;
  vcl::TComboBox* CmbSemestre = nullptr;
  vcl::TLabel* LblPeriodo = nullptr;

  // The application server's clock at the start and the end of the last run.
  rtl::TDateTime gDtHorInic = 0;
  rtl::TDateTime gDtHorFina = 0;

 private:
  // Empties the employee list: QryQbe reopened for the company code given (none has it).
  void VaciarEmpleados(rtl::SmallInt pSmCodEmpr);
  // The evaluation option goes off, the message is shown, and the handler ends silently.
  [[noreturn]] void RechazarEvaluacion(const rtl::String& pStMensaje);
};

// Message box of the form's checks: the application's title as caption, error icon, OK.
void MostrarError(const rtl::String& pStMensaje);

// True from the start of a run's start handler to its end, its wait for the worker included:
// the form and the data modules must not be freed meanwhile.
bool LiquidacionEnCurso() noexcept;

// The module's process form, owned by the application; null outside a load.
extern TFrmInsCalc* FrmInsCalc;
// The module's general library data module, owned by the application; null outside a load.
extern TDtmGnLibre* DtmGnLibre;

// State of the unit shared by the form's handlers: one set for the module, reset when a form
// is created.
extern rtl::TDateTime gDtFecInicPeri;  // first day of the selected range
extern rtl::TDateTime gDtFecFinaPeri;  // last day of the selected range
extern rtl::Integer gInAnoProc;        // year of the process date
extern rtl::Integer gInNroMeta;        // RMT_OMET of the year's goal; 0 until found
extern rtl::Integer gInNroPeri;        // number of evaluation periods of the year; 0 until found
