// The module's exports: each one is a thin C shell that turns its arguments into strings, runs
// the module's own operation and keeps every error on this side of the C ABI.
#include "entry/CInsCalc.h"

#include <exception>
#include <new>

#include "entry/DeploymentConstants.h"
#include "entry/ModuleLifetime.h"
#include "platform/rtl/numbers.h"
#include "platform/vcl/application.h"
#include "process/UInsCalc.h"

using rtl::String;

namespace {

// The length comes from SysStringLen, not from a terminator, so a NUL inside the BSTR is kept. A
// null pointer gives an empty string.
String DeBstr(BSTR texto) { return texto != nullptr ? String(texto, SysStringLen(texto)) : String(); }
// Here the text ends at its first NUL, since a plain pointer carries no length. Null is tested
// first because a string cannot be built from a null pointer.
String DeTexto(const char16_t* texto) { return texto != nullptr ? String(texto) : String(); }

// Runs an export's body; an error goes to the standard error display and `fallback` is returned.
template <class Result, class Body>
Result Protegido(Result fallback, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    // Passing std::current_exception() keeps the type of the error, so one catch-all serves
    // platform exceptions and standard ones alike.
    vcl::Application()->HandleException(std::current_exception());
    return fallback;
  }
}

// The form for exports that return nothing. It lends the body a dummy 0 so that both forms share
// the one try block; a call with a single argument picks this one.
template <class Body>
void Protegido(Body&& body) noexcept {
  Protegido(0, [&] {
    body();
    return 0;
  });
}

void EntregarBstr(BSTR* variable, const rtl::Char* valor) {
  if (variable == nullptr) return;
  // The new string is made before the old one is freed, so a failed allocation leaves the caller's
  // variable with the string it held. The error then goes to Protegido.
  BSTR nuevo = SysAllocString(valor);
  if (nuevo == nullptr) throw std::bad_alloc();
  SysFreeString(*variable);
  *variable = nuevo;
}

void EntregarTexto(const char16_t** variable, const rtl::Char* valor) {
  if (variable != nullptr) *variable = valor;
}

}  // namespace

extern "C" {

uint32_t ZOpLoadDll(int32_t, BSTR pStProtocolo, BSTR pStAliasCnx, BSTR pStParSrv, BSTR pStParUsu,
                    BSTR pStParPas, BSTR pStParEmp, BSTR pStParHpv, BSTR pStVersionFecha) {
  // The typed zero fixes the result type as well as the failure value. The strings fill
  // TParametrosSesion by position, so their order here must match the order of its fields.
  return Protegido(uint32_t{0}, [&] {
    return entry::CargarModulo({DeBstr(pStProtocolo), DeBstr(pStAliasCnx), DeBstr(pStParSrv),
                                DeBstr(pStParUsu), DeBstr(pStParPas), DeBstr(pStParEmp), DeBstr(pStParHpv),
                                DeBstr(pStVersionFecha)});
  });
}

uint32_t ZOpLoadDllW(int32_t, const char16_t* pStProtocolo, const char16_t* pStAliasCnx,
                     const char16_t* pStParSrv, const char16_t* pStParUsu, const char16_t* pStParPas,
                     const char16_t* pStParEmp, const char16_t* pStParHpv, const char16_t* pStVersionFecha) {
  return Protegido(uint32_t{0}, [&] {
    return entry::CargarModulo({DeTexto(pStProtocolo), DeTexto(pStAliasCnx), DeTexto(pStParSrv),
                                DeTexto(pStParUsu), DeTexto(pStParPas), DeTexto(pStParEmp),
                                DeTexto(pStParHpv), DeTexto(pStVersionFecha)});
  });
}

void ZOpUnLoadDll(void) {
  // DescargarModulo raises an error while a run is under way. It is displayed here and the host's
  // call returns normally, with the module still loaded.
  Protegido([] { entry::DescargarModulo(); });
}

void getServerGuidNet(BSTR* pStValor) {
  Protegido([&] { EntregarBstr(pStValor, entry::kServerGUIDNet); });
}
void getServerNameNet(BSTR* pStValor) {
  Protegido([&] { EntregarBstr(pStValor, entry::kServerNameNet); });
}
void getServerPublicT(BSTR* pStValor) {
  Protegido([&] { EntregarBstr(pStValor, entry::kPublicKeyToken); });
}
// The W getters go without Protegido because they only assign a pointer, which cannot throw.
void getServerGuidNetW(const char16_t** pStValor) { EntregarTexto(pStValor, entry::kServerGUIDNet); }
void getServerNameNetW(const char16_t** pStValor) { EntregarTexto(pStValor, entry::kServerNameNet); }
void getServerPublicTW(const char16_t** pStValor) { EntregarTexto(pStValor, entry::kPublicKeyToken); }

void CambiarAltura(int32_t pInAltura) {
  Protegido([&] {
    // FormaVentana is null before a load and after an unload, and the call then does nothing.
    if (TFrmInsCalc* forma = entry::FormaVentana()) forma->CambiarAltura(pInAltura);
  });
}

void CambiarTamano(int32_t pInAncho, int32_t pInAltura) {
  Protegido([&] {
    if (TFrmInsCalc* forma = entry::FormaVentana()) forma->CambiarTamano(pInAncho, pInAltura);
  });
}

void CambiarTamanoW(const char16_t* pStAncho, const char16_t* pStAltura) {
  Protegido([&] {
    // Both are read before anything is resized.
    const rtl::Integer ancho = rtl::StrToInt(DeTexto(pStAncho));
    // With "800" and "abc" this second conversion raises, so the width already read is dropped and
    // the form keeps its size. Bad text is reported even when no form exists.
    const rtl::Integer alto = rtl::StrToInt(DeTexto(pStAltura));
    if (TFrmInsCalc* forma = entry::FormaVentana()) forma->CambiarTamano(ancho, alto);
  });
}

}  // extern "C"
