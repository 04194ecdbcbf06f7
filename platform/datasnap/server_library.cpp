/*
 * Turns a ProgID into a library path, the path into a factory function and the factory's return
 * code into an owned object, null or an exception. The file is looked for before the loader is
 * called, so a folder without the library ends quietly. Factories found once are kept in a table
 * that threads share under a lock; the factory itself runs after that lock is released.
 */
#include "platform/datasnap/server_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace datasnap {

namespace {

constexpr char kFactorySymbol[] = "ZCreateServerObject";

// The library part of a ProgID, when it is a plain name: nothing in it can leave the folder.
std::string LibraryPart(rtl::StringView progId) {
  // Without a dot, find gives npos and substr takes the whole text: "Ventas.Pedidos" and "Ventas"
  // both give "Ventas".
  const std::string utf8 = rtl::ToUtf8(progId.substr(0, progId.find(u'.')));
  if (utf8.empty()) return {};
  for (char c : utf8) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!plain) return {};
  }
  return utf8;
}

// Loaded libraries, by path; never closed.
ZCreateServerObjectFn LoadFactory(const std::string& path) {
  static std::mutex mutex;
  static std::map<std::string, ZCreateServerObjectFn> loaded;
  // Held over lookup, load and insertion, so two threads asking for the same path cannot both load
  // it.
  const std::lock_guard lock(mutex);
  if (const auto it = loaded.find(path); it != loaded.end()) return it->second;
  // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, and not at some later
  // call. RTLD_LOCAL keeps the library's symbols from resolving those of libraries loaded after
  // it.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    throw rtl::EOleException(u"No se pudo cargar el servidor " + rtl::FromUtf8(path) + u": " +
                             rtl::FromUtf8(why ? why : "?"));
  }
  auto factory = reinterpret_cast<ZCreateServerObjectFn>(dlsym(handle, kFactorySymbol));
  if (factory == nullptr)
    throw rtl::EOleException(u"El servidor " + rtl::FromUtf8(path) + u" no exporta " +
                             rtl::FromUtf8(kFactorySymbol));
  // Only a factory that was found is stored, so a failed load is tried again on the next request.
  loaded.emplace(path, factory);
  return factory;
}

}  // namespace

std::unique_ptr<IAppServer> CreateFromServerLibrary(const std::string& folder, rtl::StringView progId,
                                                    rtl::StringView classId) {
  const std::string part = LibraryPart(progId);
  if (part.empty() || folder.empty()) return nullptr;
  const std::string path = (std::filesystem::path(folder) / ("lib" + part + ".so")).string();
  std::error_code ec;
  // With the error code argument a path that cannot be examined counts as absent instead of
  // raising a filesystem exception.
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  const ZCreateServerObjectFn factory = LoadFactory(path);
  const rtl::String progIdText(progId);
  const rtl::String classIdText(classId);
  IAppServer* object = nullptr;
  const int rc = factory(progIdText.c_str(), classIdText.c_str(), &object);
  // The pointer is taken over only with code 0; with other codes whatever the factory stored there
  // is ignored.
  std::unique_ptr<IAppServer> owned(rc == 0 ? object : nullptr);
  if (rc == 1) return nullptr;
  // Code 0 with a null object also counts as a failure, and the message then shows code 0.
  if (rc != 0 || !owned)
    throw rtl::EOleException(u"El servidor " + rtl::FromUtf8(path) + u" no pudo crear el objeto " +
                             progIdText + u" (código " + rtl::FromUtf8(std::to_string(rc)) + u")");
  return owned;
}

}  // namespace datasnap
