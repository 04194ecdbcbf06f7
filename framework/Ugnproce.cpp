/*
 * Storage for the session's shared texts, parameter list and session number, plus the one routine
 * that returns them all to their empty start state.
 */
#include "framework/Ugnproce.h"

namespace framework {

rtl::String gStParSrv;
rtl::String gStParUsu;
rtl::String gStParPas;
rtl::String gStParEmp;
rtl::String gStParHpv;
rtl::String gStAliasCnx;
rtl::String gStProtocolo;
rtl::String gStServerGUID;
rtl::String gStServerName;
rtl::String gStServerGUIDNet;
rtl::String gStServerNameNet;
rtl::String gStPublicKeyToken;
rtl::String gStVersionCliente;
rtl::String gStFechaCliente;
std::unique_ptr<rtl::TStringList> gSlParams;
rtl::String gStNombProg;
rtl::String gStCodiUsua;
rtl::String gStPassUsua;
rtl::String gStTipoUsuario;
rtl::String gStCodiEmpr;
rtl::String gStDirIP;
rtl::Integer gInSessionID = 0;

void ClearSessionGlobals() {
  // A string global added above must be listed here too, or its value survives the clearing.
  for (rtl::String* s :
       {&gStParSrv,        &gStParUsu,         &gStParPas,         &gStParEmp,       &gStParHpv,
        &gStAliasCnx,      &gStProtocolo,      &gStServerGUID,     &gStServerName,   &gStServerGUIDNet,
        &gStServerNameNet, &gStPublicKeyToken, &gStVersionCliente, &gStFechaCliente, &gStNombProg,
        &gStCodiUsua,      &gStPassUsua,       &gStTipoUsuario,    &gStCodiEmpr,     &gStDirIP}) {
    s->clear();
  }
  // Frees the list, so pointers taken from gSlParams before this dangle; on a repeated call it is
  // already null.
  gSlParams.reset();
  gInSessionID = 0;
}

}  // namespace framework
