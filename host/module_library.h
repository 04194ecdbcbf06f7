#pragma once
// libCInsCalc.so as the host sees it: opened with dlopen, loaded with a session through
// ZOpLoadDllW and unloaded through ZOpUnLoadDll; nothing else of the module is reached.
#include <string>

#include "platform/vcl/window_api.h"

namespace host {

struct Session {
  std::string protocol;
  std::string alias;
  std::string server;  // HOST:PORT (DCOM) or the database file (LOCAL)
  std::string user;
  std::string password;
  std::string company;
};

class ModuleLibrary {
 public:
  // Opens the library and finds its two entry points. Raises std::runtime_error with the
  // loader's reason when it cannot.
  explicit ModuleLibrary(const std::string& path);
  // Unloads the module when loaded, then closes the library.
  ~ModuleLibrary();
  ModuleLibrary(const ModuleLibrary&) = delete;
  ModuleLibrary& operator=(const ModuleLibrary&) = delete;

  // ZOpLoadDllW with the session; the process form's window, 0 when the load failed (its error
  // went to the presenter's error display).
  ZwHwnd Load(const Session& session);
  void Unload();

 private:
  using LoadEntry = uint32_t (*)(int32_t, const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                 const char16_t*, const char16_t*, const char16_t*, const char16_t*);
  using UnloadEntry = void (*)();

  void* handle_ = nullptr;
  LoadEntry load_ = nullptr;
  UnloadEntry unload_ = nullptr;
  bool loaded_ = false;
};

}  // namespace host
