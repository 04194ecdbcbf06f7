/*
 * Activates application-server objects. A computer name leads to an HTTP proxy; otherwise the
 * process-wide registrations are tried first and a server library only after them, so a registered
 * factory takes precedence over a library for the same class. The registrations are shared by all
 * threads and touched only under their mutex, but a factory is called after it is released.
 */
#include "platform/datasnap/class_registry.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/datasnap/http_app_server.h"
#include "platform/datasnap/server_library.h"
#include "platform/rtl/exceptions.h"

namespace datasnap {

namespace {

struct Registration {
  rtl::String progId;
  rtl::String classId;
  ServerFactory factory;
};

// ProgIDs and registry-format GUIDs are ASCII; letter case does not count.
bool SameName(rtl::StringView a, rtl::StringView b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

class Registrations {
 public:
  // A function-local static is built on first use, even with several threads arriving at once, so
  // classes may be registered during static initialisation.
  static Registrations& Instance() {
    static Registrations instance;
    return instance;
  }

  void Put(rtl::StringView progId, rtl::StringView classId, ServerFactory factory) {
    const std::lock_guard lock(mutex_);
    for (Registration& r : items_)
      if (SameName(r.progId, progId) && SameName(r.classId, classId)) {
        r.factory = std::move(factory);
        return;
      }
    items_.push_back(Registration{rtl::String(progId), rtl::String(classId), std::move(factory)});
  }

  bool Remove(rtl::StringView progId, rtl::StringView classId) {
    const std::lock_guard lock(mutex_);
    for (auto it = items_.begin(); it != items_.end(); ++it)
      if (SameName(it->progId, progId) && SameName(it->classId, classId)) {
        items_.erase(it);
        return true;
      }
    return false;
  }

  // A copy, so the factory runs without the lock (it may register classes itself).
  ServerFactory Find(rtl::StringView progId, rtl::StringView classId) const {
    const std::lock_guard lock(mutex_);
    // The first match in registration order wins: with an empty classId, two registrations of one
    // ProgID both match and the earlier is taken.
    for (const Registration& r : items_) {
      if (!progId.empty() && !SameName(r.progId, progId)) continue;
      if (!classId.empty() && !SameName(r.classId, classId)) continue;
      return r.factory;
    }
    // Becomes an empty function, which tests false in CreateInProcessObject.
    return nullptr;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Registration> items_;
};

[[noreturn]] void NotRegistered(rtl::StringView progId, rtl::StringView classId) {
  throw rtl::EOleException(u"Clase no registrada: " + rtl::String(progId.empty() ? classId : progId));
}

}  // namespace

void ClassRegistry::Register(rtl::StringView progId, rtl::StringView classId, ServerFactory factory) {
  Registrations::Instance().Put(progId, classId, std::move(factory));
}

bool ClassRegistry::Unregister(rtl::StringView progId, rtl::StringView classId) {
  return Registrations::Instance().Remove(progId, classId);
}

std::unique_ptr<IAppServer> ClassRegistry::CreateObject(rtl::StringView computerName, rtl::StringView progId,
                                                        rtl::StringView classId) {
  if (!computerName.empty()) return std::make_unique<HttpAppServer>(computerName, progId, classId);
  return CreateInProcessObject(progId, classId);
}

std::unique_ptr<IAppServer> ClassRegistry::CreateInProcessObject(rtl::StringView progId,
                                                                 rtl::StringView classId) {
  // Find skips empty names, so with both empty it would return whichever factory was registered
  // first.
  if (progId.empty() && classId.empty()) NotRegistered(progId, classId);
  if (const ServerFactory factory = Registrations::Instance().Find(progId, classId)) {
    std::unique_ptr<IAppServer> object = factory();
    // A factory that returns null ends the search; the server library is not tried after it.
    if (!object) NotRegistered(progId, classId);
    return object;
  }
  if (auto object = CreateFromServerLibrary(ServerLibraryFolder(), progId, classId)) return object;
  NotRegistered(progId, classId);
}

std::string ClassRegistry::ServerLibraryFolder() {
  // A variable that is set but empty counts as not set.
  if (const char* setting = std::getenv("INSIGNIAS_SERVER_PATH"); setting != nullptr && *setting != '\0')
    return setting;
  // dladdr names the loaded file that contains an address. Given this function's own address, it
  // finds the file this code was loaded from; on failure the folder is empty.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ClassRegistry::ServerLibraryFolder), &info) == 0 ||
      info.dli_fname == nullptr)
    return {};
  return std::filesystem::path(info.dli_fname).parent_path().string();
}

}  // namespace datasnap
