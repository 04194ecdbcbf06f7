#pragma once
// The server as a command reads it without a run: the module is loaded with the settings (it
// logs the user in, as for a run) and a ServerReader is made from that session.
#include <memory>
#include <string>

#include "host/server_reader.h"
#include "host/settings.h"

namespace host {

class ServerSession {
 public:
  // Raises std::runtime_error with the module's own message when the login fails.
  ServerSession(const Settings& settings, const std::string& password);
  ~ServerSession();
  ServerSession(const ServerSession&) = delete;
  ServerSession& operator=(const ServerSession&) = delete;

  ServerReader& reader() { return *reader_; }

 private:
  struct Module;
  std::unique_ptr<Module> module_;
  std::unique_ptr<ServerReader> reader_;
};

}  // namespace host
