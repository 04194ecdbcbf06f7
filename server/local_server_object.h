#pragma once
// The local server object "ZInsCalcBD.ZInsCalc" that the module creates in its own process when
// the protocol is not DCOM. Set_Appserver(protocol, server) points it either at a database that
// it then serves itself (protocol "LOCAL", "SQLITE" or "PG"; the server string is an SQLite file
// path or a postgresql:// URI, empty for the default database), or, for any other protocol, at
// the application server the server string names, to which it forwards every call over HTTP.
// Used by one thread, like every server object.
#include <memory>
#include <span>
#include <string>

#include "platform/datasnap/app_server.h"

namespace server {

class AppServerCore;

class LocalServerObject final : public datasnap::IAppServer {
 public:
  LocalServerObject();
  // Ends its connection (its login) on whatever it points at.
  ~LocalServerObject() override;

  // Set_Appserver raises rtl::EOleException when its target cannot be reached. Before any
  // Set_Appserver, calls go to the default database (BuscarFechaServidor answers from here).
  ole::Variant Invoke(const rtl::String& method, std::span<ole::Variant> args) override;
  data::DataPacket GetRecords(const rtl::String& provider, const rtl::String& commandText,
                              const data::TParams& params) override;

 private:
  void PointAt(const rtl::String& protocol, const rtl::String& server);
  void PointAtDatabase(const std::string& target);
  void EnsureTarget();
  void Release() noexcept;

  std::shared_ptr<AppServerCore> core_;
  std::string token_;
  std::unique_ptr<datasnap::IAppServer> remote_;
};

// The core serving `target` in this process, shared by every local object pointed at it.
std::shared_ptr<AppServerCore> LocalCoreFor(const std::string& target);

}  // namespace server
