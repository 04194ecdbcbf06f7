#pragma once
// Session globals of the host framework. The load entry point writes the session parameters,
// the framework fills the user's identity when it logs in, and the module reads them. They
// are written on the UI thread before any run and stay unchanged while a worker thread reads them.
#include <memory>

#include "framework/api.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/types.h"

namespace framework {

// Written by the load entry point.
FRAMEWORK_API extern rtl::String gStParSrv;     // application server (computer name, optional port)
FRAMEWORK_API extern rtl::String gStParUsu;     // user as the host signed it in
FRAMEWORK_API extern rtl::String gStParPas;     // that user's password; never logged or shown
FRAMEWORK_API extern rtl::String gStParEmp;     // company
FRAMEWORK_API extern rtl::String gStParHpv;     // extra parameters (after parsing: the AND clause)
FRAMEWORK_API extern rtl::String gStAliasCnx;   // connection alias
FRAMEWORK_API extern rtl::String gStProtocolo;  // "DCOM" or the local server's protocol
FRAMEWORK_API extern rtl::String gStServerGUID;
FRAMEWORK_API extern rtl::String gStServerName;
FRAMEWORK_API extern rtl::String gStServerGUIDNet;
FRAMEWORK_API extern rtl::String gStServerNameNet;
FRAMEWORK_API extern rtl::String gStPublicKeyToken;
FRAMEWORK_API extern rtl::String gStVersionCliente;
FRAMEWORK_API extern rtl::String gStFechaCliente;
// Tokens of the extra parameters; owned here, replaced at the next load, freed at unload.
FRAMEWORK_API extern std::unique_ptr<rtl::TStringList> gSlParams;

// Written by the process form.
FRAMEWORK_API extern rtl::String gStNombProg;

// Filled by the framework when it logs in, read by the module.
FRAMEWORK_API extern rtl::String gStCodiUsua;
FRAMEWORK_API extern rtl::String gStPassUsua;  // never logged or shown
FRAMEWORK_API extern rtl::String gStTipoUsuario;
FRAMEWORK_API extern rtl::String gStCodiEmpr;  // company code as decimal text
FRAMEWORK_API extern rtl::String gStDirIP;
FRAMEWORK_API extern rtl::Integer gInSessionID;

// Clears every global (used at unload so nothing of a session outlives it).
FRAMEWORK_API void ClearSessionGlobals();

}  // namespace framework
