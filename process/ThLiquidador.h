#pragma once
// TThLiquidador: the worker thread of one liquidation run. It opens its own connection to the
// application server in its own apartment, logs in with the session's credentials, runs
// Procesar with the run's input record and keeps the status the server returns.
#include <atomic>

#include "framework/SDCOMConnection.h"
#include "platform/ole/variant.h"
#include "platform/rtl/component.h"
#include "platform/rtl/thread.h"
#include "platform/rtl/types.h"

class TThLiquidador : public rtl::TThread {
 public:
  // Suspended when pBoSusp is true. Its end wakes the application's message loop, so a UI
  // thread waiting with WaitForWork sees Finished at once.
  explicit TThLiquidador(bool pBoSusp);
  ~TThLiquidador() override;

  // The run's input record; stores a copy. requires: set before Start.
  const ole::Variant& DataIn() const noexcept { return FDataIn; }
  void SetDataIn(const ole::Variant& pVaDataIn);
  // The status Procesar returned; 0 until it returns (and after an error). Read it once
  // Finished is true.
  rtl::Integer Resultado() const noexcept { return FInResultado.load(); }

 protected:
  // Connects, logs in (a second try when the first status is not 0) and runs Procesar. Errors
  // of the platform's classes come out as "Error en la ejecución del hilo Cálculo de
  // Variables: " and their message; the connection is closed and freed, the apartment left and
  // Resultado set on every path.
  void Execute() override;
  // Opens the connection set up for the session's protocol.
  virtual void Conectar(framework::SDCOMConnection& pDcomCnction);

 private:
  void Liberar(rtl::Integer pInResultado) noexcept;

  rtl::ComponentPtr<framework::SDCOMConnection> FDcomCnction;
  ole::Variant FDataIn;
  std::atomic<rtl::Integer> FInResultado{0};
};
