#pragma once
// A connection of the host's own to the application server, made from the session the module
// logged in (framework/SessionConnection): reads through the server's providers with the
// user's rights (read-only, the user's companies). Use it on the thread that made it.
#include <initializer_list>
#include <string>

#include "framework/SDCOMConnection.h"
#include "platform/data/data_packet.h"
#include "platform/data/params.h"
#include "platform/datasnap/apartment.h"
#include "platform/ole/variant.h"
#include "platform/rtl/component.h"
#include "platform/rtl/types.h"

namespace host {

class ServerReader {
 public:
  // Requires: the module has logged in. Raises the login's or the connection's error.
  ServerReader();
  ~ServerReader();
  ServerReader(const ServerReader&) = delete;
  ServerReader& operator=(const ServerReader&) = delete;

  // The rows of the provider for the statement. Raises the server's error (Spanish).
  data::DataPacket Read(rtl::StringView provider, rtl::StringView statement, const data::TParams& params);
  // The server's clock.
  rtl::TDateTime ServerTime();
  // A method of the server object, every argument by reference (Progreso and the like).
  ole::Variant Call(rtl::StringView method, std::initializer_list<ole::Variant*> args);
  // The logged-in user's code and the session's company.
  std::string user() const;
  int company() const;

 private:
  datasnap::TCoInitializer apartment_;
  rtl::ComponentPtr<framework::SDCOMConnection> connection_;
};

}  // namespace host
