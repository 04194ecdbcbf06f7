#include "framework/SessionConnection.h"

#include "framework/Ugnproce.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"

namespace framework {
namespace {

constexpr char16_t kProtocoloDcom[] = u"DCOM";

}  // namespace

ole::Variant SessionLoginRecord() {
  using ole::Variant;
  return ole::VarArrayOf({Variant(gStAliasCnx), Variant(gStCodiUsua), Variant(gStPassUsua),
                          Variant(gStTipoUsuario), Variant(rtl::StrToInt(gStCodiEmpr)), Variant(gStNombProg),
                          Variant(gStDirIP), Variant(gStProtocolo), Variant(rtl::String(u"N"))});
}

// DCOM reaches the server process on gStParSrv; any other protocol makes the local server
// object, which Set_Appserver then points at the protocol's server.
void PrepareSessionConnection(SDCOMConnection& pDcomCnction) {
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

void LogInSession(SDCOMConnection& pDcomCnction, ole::Variant registro) {
  ole::Variant salida = ole::VarArrayCreate(0, -1);
  ole::Variant textoError = ole::Variant(rtl::String());
  if (gStProtocolo != kProtocoloDcom) {
    ole::Variant protocolo(gStProtocolo);
    ole::Variant servidor(gStParSrv);
    pDcomCnction.Invoke(u"Set_Appserver", {&protocolo, &servidor});
  }
  // A first refusal may be a session the server still holds: one more try, and only a second
  // answer of 2 or more goes on.
  if (pDcomCnction.Invoke(u"ProgramLogin", {&registro, &salida, &textoError}).AsInteger() != 0) {
    if (pDcomCnction.Invoke(u"ProgramLogin", {&registro, &salida, &textoError}).AsInteger() < 2) {
      throw rtl::Exception(u"Error al iniciar sesión: " + textoError.AsString());
    }
  }
}

}  // namespace framework
