#pragma once
/* The entry points of libCInsCalc.so, the whole of the module's contract with its host. C
   linkage; every call is made on the host's UI thread. No exception leaves them: an error goes
   to the application's standard error display and the call returns 0 (load) or nothing. A null
   pointer among the strings reads as an empty string. */
#include <stdint.h>
#include <uchar.h>

#include "platform/ole/bstr.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CINSCALC_API __attribute__((visibility("default")))

/* Stores the session (protocol, alias, server, user, password, company, extra parameters,
   "version;date"), creates the data modules and the process form and returns the form's window
   handle; 0 when that fails (nothing is left behind then). A load while loaded unloads first.
   The first argument is not used. */
CINSCALC_API uint32_t ZOpLoadDll(int32_t pInReservado, BSTR pStProtocolo, BSTR pStAliasCnx, BSTR pStParSrv,
                                 BSTR pStParUsu, BSTR pStParPas, BSTR pStParEmp, BSTR pStParHpv,
                                 BSTR pStVersionFecha);
CINSCALC_API uint32_t ZOpLoadDllW(int32_t pInReservado, const char16_t* pStProtocolo,
                                  const char16_t* pStAliasCnx, const char16_t* pStParSrv,
                                  const char16_t* pStParUsu, const char16_t* pStParPas,
                                  const char16_t* pStParEmp, const char16_t* pStParHpv,
                                  const char16_t* pStVersionFecha);
/* Stops the progress monitor, closes and frees the form, the lookup dialog and the two data
   modules, and clears the session. Nothing when not loaded. */
CINSCALC_API void ZOpUnLoadDll(void);

/* The local server's class GUID, ProgID and public key token. The BSTR forms free the BSTR the
   variable held and store a new one the caller frees; the W forms point the variable at a
   constant string of the module that the caller must neither free nor change. A null variable
   pointer is ignored. */
CINSCALC_API void getServerGuidNet(BSTR* pStValor);
CINSCALC_API void getServerNameNet(BSTR* pStValor);
CINSCALC_API void getServerPublicT(BSTR* pStValor);
CINSCALC_API void getServerGuidNetW(const char16_t** pStValor);
CINSCALC_API void getServerNameNetW(const char16_t** pStValor);
CINSCALC_API void getServerPublicTW(const char16_t** pStValor);

/* Resize the process form's client area (height; width and height). Nothing when not loaded.
   The W form takes both numbers as decimal text; text that is no whole number is reported as
   the platform's conversion error and nothing is resized. */
CINSCALC_API void CambiarAltura(int32_t pInAltura);
CINSCALC_API void CambiarTamano(int32_t pInAncho, int32_t pInAltura);
CINSCALC_API void CambiarTamanoW(const char16_t* pStAncho, const char16_t* pStAltura);

#ifdef __cplusplus
}
#endif
