#include "process/ThLiquidador.h"

#include "framework/Ugnproce.h"
#include "platform/datasnap/apartment.h"
#include "platform/ole/variant.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/vcl/application.h"

using namespace framework;
using ole::Variant;
using rtl::Integer;
using rtl::String;

namespace {

constexpr char16_t kProtocoloDcom[] = u"DCOM";

// The nine elements ProgramLogin expects, from the session.
Variant RegistroLogin() {
  return ole::VarArrayOf({Variant(gStAliasCnx), Variant(gStCodiUsua), Variant(gStPassUsua),
                          Variant(gStTipoUsuario), Variant(rtl::StrToInt(gStCodiEmpr)), Variant(gStNombProg),
                          Variant(gStDirIP), Variant(gStProtocolo), Variant(String(u"N"))});
}

Variant ArregloVacio() { return ole::VarArrayCreate(0, -1); }

// DCOM reaches the server process on gStParSrv; any other protocol makes the local server
// object, which Set_Appserver then points at the protocol's server.
void PrepararConexion(SDCOMConnection& pDcomCnction) {
  pDcomCnction.Close();
  pDcomCnction.SetComputerName(gStParSrv);
  pDcomCnction.SetServerGUID(gStServerGUID);
  pDcomCnction.SetServerName(gStServerName);
  pDcomCnction.SetSServerGUID(u"");
  pDcomCnction.SetSServerName(u"");
  pDcomCnction.SetSPublicKeyToken(u"");
  if (gStProtocolo != kProtocoloDcom) {
    pDcomCnction.SetComputerName(u"");
    pDcomCnction.SetServerGUID(gStServerGUIDNet);
    pDcomCnction.SetServerName(gStServerNameNet);
    pDcomCnction.SetSServerGUID(gStServerGUIDNet);
    pDcomCnction.SetSServerName(gStServerNameNet);
    pDcomCnction.SetSPublicKeyToken(gStPublicKeyToken);
  }
}

}  // namespace

TThLiquidador::TThLiquidador(bool pBoSusp) : TThread(pBoSusp) {
  vcl::TApplication* application = vcl::Application();
  SetFinishHook([application] { application->Wake(); });
}

TThLiquidador::~TThLiquidador() { TerminateAndWait(); }

void TThLiquidador::SetDataIn(const Variant& pVaDataIn) { FDataIn = pVaDataIn; }

void TThLiquidador::Conectar(SDCOMConnection& pDcomCnction) { pDcomCnction.Open(); }

void TThLiquidador::Execute() {
  FDcomCnction = vcl::CreateUnowned<SDCOMConnection>();
  datasnap::CoInitialize();
  Integer status = 0;
  try {
    try {
      Variant registro = RegistroLogin();
      Variant salida = ArregloVacio();
      Variant textoError = Variant(String());

      PrepararConexion(*FDcomCnction);
      Conectar(*FDcomCnction);
      if (gStProtocolo != kProtocoloDcom) {
        Variant protocolo(gStProtocolo);
        Variant servidor(gStParSrv);
        FDcomCnction->Invoke(u"Set_Appserver", {&protocolo, &servidor});
      }

      // A first refusal may be a session the server still holds: one more try, and only a
      // second answer of 2 or more goes on.
      if (FDcomCnction->Invoke(u"ProgramLogin", {&registro, &salida, &textoError}).AsInteger() != 0) {
        if (FDcomCnction->Invoke(u"ProgramLogin", {&registro, &salida, &textoError}).AsInteger() < 2) {
          throw rtl::Exception(u"Error al iniciar sesión: " + textoError.AsString());
        }
      }

      registro = FDataIn;
      salida = ArregloVacio();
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
