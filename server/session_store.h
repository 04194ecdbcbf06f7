#pragma once
// The state of each client connection, kept in the database (SV_CONEX) under the hash of its
// token so that any server process answers any call of any connection; and the session numbers
// handed out at login (SV_SESIO), which say whose the registry and log rows of a session are.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dac/connection.h"
#include "platform/rtl/types.h"
#include "server/liquidation_api.h"

namespace server {

struct ConnectionState {
  std::string key;  // TokenKey of the connection's token
  rtl::String prog_id;
  bool logged_in = false;
  SessionInfo session;             // meaningful when logged_in
  rtl::String appserver_protocol;  // the last Set_Appserver, recorded only
  rtl::String appserver_server;
  std::string client_address;
};

class SessionStore {
 public:
  // Connections idle longer than `idle_limit` are gone, and so are those that did not log in
  // within `login_limit` of their creation (a connection costs a client nothing to make).
  explicit SessionStore(std::chrono::seconds idle_limit = std::chrono::hours(12),
                        std::chrono::seconds login_limit = std::chrono::minutes(10));

  // A new connection not yet logged in; returns its token (the only time it is known).
  std::string Create(dac::Connection& db, rtl::StringView prog_id, std::string_view client_address) const;
  // The state of a token's connection, or nullopt when there is none (unknown, disconnected
  // or expired). Refreshes its last use now and then, so an active connection never expires.
  std::optional<ConnectionState> Load(dac::Connection& db, std::string_view token) const;
  void SaveLogin(dac::Connection& db, const ConnectionState& state) const;
  void SaveAppserver(dac::Connection& db, const ConnectionState& state) const;
  void Remove(dac::Connection& db, std::string_view token) const;
  // Deletes every connection idle past the limit or not logged in in time; returns how many.
  std::int64_t RemoveExpired(dac::Connection& db) const;

  // A new session number for a login of this user.
  rtl::Integer NewSession(dac::Connection& db, const SessionInfo& who, std::string_view client_address) const;
  // True when `session` was handed out to a login of `who`'s user.
  bool IsSessionOf(dac::Connection& db, const SessionInfo& who, rtl::Integer session) const;

 private:
  std::chrono::seconds idle_limit_;
  std::chrono::seconds login_limit_;
};

}  // namespace server
