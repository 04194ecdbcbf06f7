#pragma once
// UEstProc: the progress monitor of a running process. TEstTimer shows, on the process form's
// gauge and labels, the run's row of the process registry GN_RGPRO: read through the provider
// DtsPGnRgpro and polled every 10 seconds (remote mode), or written by the process itself
// with RegistrarProceso (local mode). The module keeps one instance (InicializarEstado).
// requires: everything here runs on the UI thread.
#include <memory>

#include "framework/SClientDataSet.h"
#include "platform/data/client_data_set.h"
#include "platform/datasnap/dcom_connection.h"
#include "platform/rtl/types.h"
#include "platform/vcl/gauge.h"
#include "platform/vcl/label.h"
#include "platform/vcl/timer.h"

class TDtmGnLibre;

class TEstTimer {
 public:
  // The polling timer starts disabled, with an interval of 10 seconds.
  TEstTimer();
  virtual ~TEstTimer();
  TEstTimer(const TEstTimer&) = delete;
  TEstTimer& operator=(const TEstTimer&) = delete;

  // Prepares a run: a fresh working data set, labels at their starting texts, the gauge empty
  // and green. An absent pLblDesProc keeps the step label stored before. The timer is not
  // touched.
  void Inicializar(vcl::TGauge* pBarra, rtl::Integer pInCantReg, vcl::TLabel* pLblInformacion,
                   vcl::TLabel* pLblTiempo, vcl::TLabel* pLblItemActual, vcl::TLabel* pLblDesProc,
                   bool pBoLocal);
  // Takes the run's parameters, polls once and, in remote mode, arms the timer (the next
  // automatic poll comes 10 seconds later). An error of the poll reaches the caller and leaves
  // the timer disabled.
  void ActualizarEstado(datasnap::TDCOMConnection* pDcomClient, rtl::SmallInt pSmCodEmpr,
                        rtl::Integer pInSessionID, vcl::TGauge* pBarra, vcl::TLabel* pLblInformacion,
                        vcl::TLabel* pLblTiempo, vcl::TLabel* pLblItemActual, rtl::TDateTime pDtHorInic,
                        vcl::TLabel* pLblDesProc, const rtl::String& pStResRgpr);
  // One poll and redraw. In remote mode it then blocks the UI for two pauses of 666 ms.
  void ActEstado();
  void TimerActualizar(rtl::TObject* Sender);
  // Stops the polling; labels and gauge keep what they show.
  void FinalizarEstado();
  // Local mode only (remote mode: nothing): the register's one row becomes this step, and it is
  // drawn at once. A failure to write the row raises "Iniciar Registro del Proceso: " and its
  // message, and nothing is drawn.
  void RegistrarProceso(const rtl::String& pStCodUsua, const rtl::String& pStCodProg, rtl::Integer pInIdProc,
                        rtl::SmallInt pSmCodEmpr, double pDoCodEmpl, const rtl::String& pStNomEmpl,
                        rtl::Integer pSmNroRegi, const rtl::String& pStResRgpr, const rtl::String& pStDesRgpr,
                        rtl::TDateTime pDtFecRgpr, rtl::Integer pInNumRgpr);

  // Not owned: the form's connection, gauge and labels.
  datasnap::TDCOMConnection* FDComCnction = nullptr;
  // Owned through the application object; freed by the destructor.
  vcl::TTimer* FTimer = nullptr;
  rtl::SmallInt FCodEmpr = 0;
  rtl::Integer FCantRegis = 0;
  rtl::Integer FInSessionID = 0;
  vcl::TGauge* FBarra = nullptr;
  vcl::TLabel* FLblDesProc = nullptr;
  vcl::TLabel* FLblInfo = nullptr;
  vcl::TLabel* FLblTiempo = nullptr;
  vcl::TLabel* FLblItemActual = nullptr;
  std::unique_ptr<framework::SClientDataSet> FCdsGnRgpro;
  std::unique_ptr<data::TClientDataSet> FKdsGnRgpro;
  rtl::TDateTime FDtHorInic = 0;
  double FCodEmpl = 0;
  double FColorRojo = 0;
  double FColorVerde = 0;
  double FPasosDeColor = 0;
  bool FBoLocal = false;
  rtl::String FStKeyPrg;

 private:
  data::TDataSet* Registro();
  void Redibujar(data::TDataSet& pRegistro);
  void AvanzarColor();
  rtl::String TiempoTranscurrido(rtl::TDateTime pDtAhora);
  void DefinirRegistro();

  // The library's elapsed-time text when the module has no library data module of its own.
  std::unique_ptr<TDtmGnLibre> FDtmGnLibre;
};

// Makes the module's monitor on first use, then prepares it for the run.
void InicializarEstado(vcl::TGauge* pBarra, rtl::Integer pInCantReg, vcl::TLabel* pLblInformacion,
                       vcl::TLabel* pLblTiempo, vcl::TLabel* pLblItemActual, vcl::TLabel* pLblDesProc,
                       bool pBoLocal);
// ActualizarEstado on the module's monitor; nothing before InicializarEstado.
void RefrescarEstado(datasnap::TDCOMConnection* pDcomClient, rtl::SmallInt pSmCodEmpr,
                     rtl::Integer pInSessionID, vcl::TGauge* pBarra, vcl::TLabel* pLblInformacion,
                     vcl::TLabel* pLblTiempo, vcl::TLabel* pLblItemActual, rtl::TDateTime pDtHorInic,
                     vcl::TLabel* pLblDesProc, const rtl::String& pStResRgpr);
// Stops the module's monitor, if there is one. Call it when a run ends and before the form's
// gauge and labels go.
void FinalizarEstado();
// The module's monitor, or nullptr.
TEstTimer* EstadoActual();
// Frees the module's monitor (at unload, after FinalizarEstado).
void LiberarEstado();
