// The run: start, refresh of the progress view and the error report.
#include <exception>
#include <memory>

#include "framework/Ugnproce.h"
#include "library/UGnLibre.h"
#include "platform/data/params.h"
#include "platform/ole/variant.h"
#include "platform/rtl/datetime_parse.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/numbers.h"
#include "platform/vcl/application.h"
#include "platform/vcl/message_box_flags.h"
#include "process/DInsCalc.h"
#include "process/ThLiquidador.h"
#include "process/UInsCalc.h"
#include "progress/UEstProc.h"

using framework::gInSessionID;
using framework::gStCodiUsua;
using framework::gStNombProg;
using ole::Variant;
using rtl::String;

namespace {

constexpr const rtl::Char* kCaptionLiquidacion = u"Liquidación Insignias";

// True from the start of a run to its end: a second start meanwhile is refused.
bool gBoEnProceso = false;

// The controls that choose what a run works on stay off while it lasts, so nothing can change
// the company, the list or start a second run under it; they come back as they were.
class SeleccionBloqueada {
 public:
  explicit SeleccionBloqueada(TFrmInsCalc& pForma) {
    for (vcl::TControl* control :
         {static_cast<vcl::TControl*>(pForma.BitBtnAcepta), static_cast<vcl::TControl*>(pForma.ZSDBQbe1),
          static_cast<vcl::TControl*>(pForma.DBGFrm), static_cast<vcl::TControl*>(pForma.cmbEmpresa)}) {
      FControles[FCantidad++] = {control, control->Enabled()};
      control->SetEnabled(false);
    }
    gBoEnProceso = true;
  }
  ~SeleccionBloqueada() {
    gBoEnProceso = false;
    for (int i = 0; i < FCantidad; ++i) FControles[i].control->SetEnabled(FControles[i].habilitado);
  }
  SeleccionBloqueada(const SeleccionBloqueada&) = delete;
  SeleccionBloqueada& operator=(const SeleccionBloqueada&) = delete;

 private:
  struct Estado {
    vcl::TControl* control;
    bool habilitado;
  };
  Estado FControles[4]{};
  int FCantidad = 0;
};

rtl::TDateTime FechaServidor(framework::SDCOMConnection& pDcomCnction) {
  return pDcomCnction.Invoke(u"BuscarFechaServidor").AsDateTime();
}

// Whether the server's error log holds rows of this company and session for this program.
bool HayErroresRegistrados(TFrmInsCalc& pForma) {
  framework::SClientDataSet errores;
  errores.SetRemoteServer(pForma.DCOMCnction);
  errores.SetProviderName(u"DtsPGnDloge");
  data::TParams& parametros = errores.Params();
  parametros.CreateParam(data::ftSmallint, u"PSM_COD_EMPR", data::ptInput)
      .SetAsSmallInt(pForma.CodigoEmpresa());
  parametros.CreateParam(data::ftInteger, u"PIN_RMT_LOGP", data::ptInput).SetAsInteger(gInSessionID);
  parametros.CreateParam(data::ftString, u"PST_COD_PROG", data::ptInput).SetAsString(gStNombProg);
  errores.Open();
  return !errores.IsEmpty();
}

// A run needs employees: without any, the message and a silent end. A list that could not be
// reloaded after an earlier run (the server was gone) is closed, and lists none.
void ValidarRegistros() {
  if (!DtmInsCalc->QryQbe->Active() || DtmInsCalc->QryQbe->RecordCount() <= 0) {
    MostrarError(u"No hay registros para generar el proceso.");
    rtl::Abort();
  }
}

// The monitor reads the run's registry row through the server onto the form's progress tab.
void IniciarProgreso(TFrmInsCalc& pForma) {
  InicializarEstado(pForma.GgePorProc, DtmInsCalc->QryQbe->RecordCount(), pForma.LblNomEmpl,
                    pForma.LblEllapsed, pForma.LblItemActual, nullptr, false);
}

}  // namespace

bool LiquidacionEnCurso() noexcept { return gBoEnProceso; }

void TFrmInsCalc::BitBtnAceptaClick(rtl::TObject*) {
  // Reached only through code while a run waits (the button is off): nothing happens.
  if (gBoEnProceso) rtl::Abort();
  SeleccionBloqueada bloqueo(*this);
  framework::SClientDataSet& qryQbe = *DtmInsCalc->QryQbe;
  const rtl::SmallInt empresa = CodigoEmpresa();

  ValidarRegistros();
  const rtl::TDateTime fechaProceso = rtl::StrToDate(edtFecInic->Text(), rtl::FormatSettings());
  const bool evaluacion = ChkEvalDes->Checked();
  const rtl::Integer periodo = evaluacion ? CmbSemestre->ItemIndex() : -1;
  DtmGnLibre->LimpiarRegistroProc(DCOMCnction, empresa, gInSessionID, gStCodiUsua, gStNombProg);
  DtmGnLibre->InicLog();
  gDtHorInic = FechaServidor(*DCOMCnction);
  const String sentencia = qryQbe.CommandText();
  IniciarProgreso(*this);

  std::unique_ptr<TThLiquidador> hilo;
  std::exception_ptr errorDelHilo;
  // The end of every run, whatever happened after the monitor started.
  auto terminar = [&] {
    FinalizarEstado();
    hilo.reset();
    qryQbe.Close();
    qryQbe.Open();
  };
  try {
    const rtl::Integer total = qryQbe.RecordCount();
    DtmGnLibre->LimpiarLogErrores(DCOMCnction, empresa, gInSessionID, gStCodiUsua, gStNombProg);
    const Variant entrada = ole::VarArrayOf(
        {Variant(static_cast<rtl::Integer>(empresa)), Variant(qryQbe.FieldByName(u"COD_EMPL")->AsFloat()),
         Variant(static_cast<double>(fechaProceso)), Variant(static_cast<double>(gDtFecInicPeri)),
         Variant(static_cast<double>(gDtFecFinaPeri)), Variant(evaluacion), Variant(periodo),
         Variant(gInSessionID), Variant(gStCodiUsua), Variant(sentencia), Variant(gInNroMeta)});

    hilo = rtl::TThread::Create<TThLiquidador>(true);
    hilo->SetPriority(rtl::tpHigher);
    hilo->SetDataIn(entrada);
    hilo->Start();

    TbsProgreso->SetTabVisible(true);
    vcl::Application()->ProcessMessages();
    vcl::Application()->MessageBox(
        u"Podrá consultar el estado del proceso en la pestaña \"Estadísticas del Proceso\".\r"
        u"Una vez terminado el proceso se indicará la finalización del mismo.",
        kCaptionLiquidacion, vcl::MB_ICONINFORMATION | vcl::MB_OK);

    // Sleeps between rounds: the thread's end wakes the loop, as do the user's actions.
    vcl::Application()->WaitForWork([&hilo] { return hilo->Finished(); });

    Variant solicitud = ole::VarArrayOf({Variant(static_cast<rtl::Integer>(empresa)), Variant(gInSessionID)});
    Variant salida = ole::VarArrayCreate(0, -1);
    Variant textoError = Variant(String());
    DCOMCnction->Invoke(u"Progreso", {&solicitud, &salida, &textoError});
    TbsProgreso->SetTabVisible(false);
    gDtHorFina = FechaServidor(*DCOMCnction);
    vcl::Application()->ProcessMessages();

    // A thread that failed before Procesar answered has no status worth reporting: its error
    // is the outcome of the run, and the error report is offered when the server logged any.
    errorDelHilo = hilo->FatalException();
    if (errorDelHilo) {
      BitBtnErrores->SetEnabled(HayErroresRegistrados(*this));
    } else {
      const String lapso = DtmGnLibre->TimeEllapsed(gDtHorInic, gDtHorFina);
      const String conteo = u"Registros procesados: " + rtl::IntToStr(salida[2].AsInteger()) + u" de " +
                            rtl::IntToStr(total) + u"\r";
      if (hilo->Resultado() != 0) {
        vcl::Application()->MessageBox(u"Tiempo Total de Proceso: " + lapso + u"\r" + conteo +
                                           u"Proceso Terminado con Errores. Ver Detalle.",
                                       kCaptionLiquidacion, vcl::MB_ICONERROR | vcl::MB_OK);
        BitBtnErrores->SetEnabled(true);
      } else {
        vcl::Application()->MessageBox(
            u"Tiempo Total de Procesamiento: " + lapso + u"\r" + conteo + u"Proceso Terminado Exitosamente.",
            kCaptionLiquidacion, vcl::MB_ICONINFORMATION | vcl::MB_OK);
        BitBtnErrores->SetEnabled(false);
      }
    }
    vcl::Application()->ProcessMessages();
  } catch (...) {
    // The error that ended the run is the one the user sees, not a later one of the clean-up.
    try {
      terminar();
    } catch (...) {
    }
    throw;
  }
  terminar();
  if (errorDelHilo) std::rethrow_exception(errorDelHilo);
}

void TFrmInsCalc::BitBtnActualizarClick(rtl::TObject*) {
  RefrescarEstado(DCOMCnction, CodigoEmpresa(), gInSessionID, GgePorProc, LblNomEmpl, LblEllapsed,
                  LblItemActual, gDtHorInic, nullptr, u"");
}

void TFrmInsCalc::BitBtnErroresClick(rtl::TObject*) {
  DtmGnLibre->gSmCodigoEmpresa = CodigoEmpresa();
  DtmGnLibre->GenerarRptError(gInSessionID, QryGnEmpre.get(), false);
}
