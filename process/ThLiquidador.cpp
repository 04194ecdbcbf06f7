#include "process/ThLiquidador.h"

#include "framework/SessionConnection.h"
#include "platform/datasnap/apartment.h"
#include "platform/ole/variant.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/application.h"

using namespace framework;
using ole::Variant;
using rtl::Integer;
using rtl::String;

TThLiquidador::TThLiquidador(bool pBoSusp) : TThread(pBoSusp) {
  vcl::TApplication* application = vcl::Application();
  SetFinishHook([application] { application->Wake(); });
}

TThLiquidador::~TThLiquidador() { TerminateAndWait(); }

void TThLiquidador::SetDataIn(const Variant& pVaDataIn) { FDataIn = pVaDataIn; }

void TThLiquidador::Conectar(SDCOMConnection& pDcomCnction) { pDcomCnction.Open(); }

void TThLiquidador::Execute() {
  FDcomCnction = rtl::CreateUnowned<SDCOMConnection>();
  datasnap::CoInitialize();
  Integer status = 0;
  try {
    try {
      Variant login = SessionLoginRecord();
      PrepareSessionConnection(*FDcomCnction);
      Conectar(*FDcomCnction);
      LogInSession(*FDcomCnction, std::move(login));

      Variant registro = FDataIn;
      Variant salida = ole::VarArrayCreate(0, -1);
      Variant textoError = Variant(String());
      status = FDcomCnction->Invoke(u"Procesar", {&registro, &salida, &textoError}).AsInteger();
    } catch (const rtl::Exception& error) {
      throw rtl::Exception(u"Error en la ejecución del hilo Cálculo de Variables: " + error.Message());
    }
  } catch (...) {
    Liberar(status);
    throw;
  }
  Liberar(status);
}

void TThLiquidador::Liberar(Integer pInResultado) noexcept {
  if (FDcomCnction) {
    // A failure to close must not hide the error that ended the run.
    try {
      FDcomCnction->Close();
    } catch (...) {
    }
    FDcomCnction.reset();
  }
  datasnap::CoUninitialize();
  FInResultado.store(pInResultado);
  Terminate();
}
