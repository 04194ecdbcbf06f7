/*
 * Routes each call either to an in-process core serving a database or to a remote application
 * server over HTTP. At most one of core_ and remote_ is set, and token_ identifies this object's
 * connection on the core. Set_Appserver chooses the target; without it, the first call that needs
 * one connects to the default database. Objects pointed at the same database string share a core,
 * but each has its own token.
 */
#include "server/local_server_object.h"

#include <map>
#include <mutex>

#include "platform/datasnap/http_app_server.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"
#include "server/app_server_core.h"
#include "server/class_ids.h"
#include "server/database.h"

namespace server {
namespace {

constexpr std::string_view kLocalAddress = "local";

bool IsDatabaseProtocol(rtl::StringView protocol) {
  return rtl::SameText(protocol, u"LOCAL") || rtl::SameText(protocol, u"SQLITE") ||
         rtl::SameText(protocol, u"PG");
}

}  // namespace

std::shared_ptr<AppServerCore> LocalCoreFor(const std::string& target) {
  static std::mutex mutex;
  // Weak pointers let a core close when its last user lets go; the entry left behind is then
  // expired, and the next request opens the database again.
  static std::map<std::string, std::weak_ptr<AppServerCore>> cores;
  // Held while the database opens too, so two threads asking for the same new target cannot create
  // two cores.
  std::lock_guard lock(mutex);
  if (auto core = cores[target].lock()) return core;
  auto core = std::make_shared<AppServerCore>(Database::Open(target));
  cores[target] = core;
  return core;
}

LocalServerObject::LocalServerObject() = default;

LocalServerObject::~LocalServerObject() { Release(); }

// Must not throw, since the destructor runs it: a failed disconnect is swallowed and the members
// are cleared regardless. It can be called again harmlessly, as nothing is left to disconnect.
void LocalServerObject::Release() noexcept {
  try {
    if (core_ && !token_.empty()) core_->Disconnect(token_);
  } catch (...) {
    // The connection row expires on its own.
  }
  core_.reset();
  token_.clear();
  remote_.reset();
}

void LocalServerObject::PointAtDatabase(const std::string& target) {
  // The new connection is made before the old one is released, so if opening or connecting raises,
  // the object stays on its previous target.
  auto core = LocalCoreFor(target);
  auto token = core->Connect(kLocalProgId, kLocalClassId, kLocalAddress);
  Release();
  core_ = std::move(core);
  token_ = std::move(token);
}

void LocalServerObject::PointAt(const rtl::String& protocol, const rtl::String& server) {
  const auto target = rtl::ToUtf8(rtl::Trim(server));
  try {
    if (IsDatabaseProtocol(protocol)) {
      if (rtl::SameText(protocol, u"PG") && !IsPostgresTarget(target))
        throw rtl::EOleException(u"El protocolo PG requiere una dirección postgresql://");
      PointAtDatabase(target.empty() ? DefaultDatabaseTarget() : target);
      return;
    }
    if (target.empty()) throw rtl::EOleException(u"Set_Appserver: falta el servidor de aplicaciones");
    // Constructed before Release for the same reason: a constructor that raises leaves the current
    // target in place.
    auto remote =
        std::make_unique<datasnap::HttpAppServer>(rtl::FromUtf8(target), kRemoteProgId, kRemoteClassId);
    Release();
    remote_ = std::move(remote);
  } catch (const rtl::EOleException&) {
    // Already the type callers expect, so it passes unchanged; other library exceptions are
    // converted below with a prefix naming the failed step.
    throw;
  } catch (const rtl::Exception& e) {
    throw rtl::EOleException(u"Set_Appserver: " + e.Message());
  }
}

void LocalServerObject::EnsureTarget() {
  if (core_ || remote_) return;
  try {
    PointAtDatabase(DefaultDatabaseTarget());
  } catch (const rtl::EOleException&) {
    throw;
  } catch (const rtl::Exception& e) {
    throw rtl::EOleException(u"Base de datos predeterminada: " + e.Message());
  }
}

ole::Variant LocalServerObject::Invoke(const rtl::String& method, std::span<ole::Variant> args) {
  // Handled here and never forwarded, because it changes this object's own target.
  if (rtl::SameText(method, u"Set_Appserver")) {
    if (args.size() != 2) throw rtl::EOleException(u"Set_Appserver espera 2 argumentos");
    PointAt(ole::VarToStr(args[0]), ole::VarToStr(args[1]));
    return ole::Variant();
  }
  // With no target chosen yet, the date comes from this process's clock, so asking for it does not
  // open the default database.
  if (!core_ && !remote_ && rtl::SameText(method, u"BuscarFechaServidor"))
    return ole::VarFromDateTime(rtl::Now());
  EnsureTarget();
  if (remote_) return remote_->Invoke(method, args);
  return core_->Call(token_, method, args, kLocalAddress);
}

data::DataPacket LocalServerObject::GetRecords(const rtl::String& provider, const rtl::String& commandText,
                                               const data::TParams& params) {
  EnsureTarget();
  if (remote_) return remote_->GetRecords(provider, commandText, params);
  return core_->Records(token_, provider, commandText, params);
}

}  // namespace server
