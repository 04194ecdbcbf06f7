#include "host/module_library.h"

#include <dlfcn.h>

#include <stdexcept>

#include "host/local_time.h"
#include "platform/rtl/utf.h"

namespace host {
namespace {

// The client's version and date, as the suite's shell passes them: "version;dd/mm/yyyy".
std::u16string ClientVersionAndDate() {
  return rtl::FromUtf8(std::string(INSIGNIAS_VERSION) + ";" + LocalTimeText("%d/%m/%Y"));
}

}  // namespace

ModuleLibrary::ModuleLibrary(const std::string& path) {
  // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a run; RTLD_LOCAL keeps
  // the module's symbols from serving libraries loaded later.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) throw std::runtime_error(std::string("no se puede abrir el módulo: ") + dlerror());
  load_ = reinterpret_cast<LoadEntry>(dlsym(handle_, "ZOpLoadDllW"));
  unload_ = reinterpret_cast<UnloadEntry>(dlsym(handle_, "ZOpUnLoadDll"));
  if (load_ == nullptr || unload_ == nullptr) {
    // The destructor does not run when a constructor throws, so the library is closed by hand.
    dlclose(handle_);
    throw std::runtime_error("el módulo " + path + " no tiene ZOpLoadDllW y ZOpUnLoadDll");
  }
}

ModuleLibrary::~ModuleLibrary() {
  // Must come before dlclose, since `unload_` points into the library's code.
  Unload();
  dlclose(handle_);
}

ZwHwnd ModuleLibrary::Load(const Session& s) {
  const auto text = [](const std::string& value) { return rtl::FromUtf8(value); };
  // Named strings, so the pointers passed below stay valid for the whole call.
  const std::u16string protocol = text(s.protocol), alias = text(s.alias), server = text(s.server),
                       user = text(s.user), password = text(s.password), company = text(s.company),
                       client = ClientVersionAndDate();
  const ZwHwnd window = load_(0, protocol.c_str(), alias.c_str(), server.c_str(), user.c_str(),
                              password.c_str(), company.c_str(), u"", client.c_str());
  loaded_ = true;  // a failed load may have created part of the module: the unload frees it
  return window;
}

void ModuleLibrary::Unload() {
  if (!loaded_) return;
  // Cleared before the call, so a second Unload, or the destructor after an explicit one, does
  // nothing.
  loaded_ = false;
  unload_();
}

}  // namespace host
