#pragma once
// ProgramLogin: checks a login record against the users table and gives the caller its rights.
#include <string_view>

#include "platform/dac/connection.h"
#include "platform/ole/variant.h"
#include "platform/rtl/types.h"
#include "server/liquidation_api.h"
#include "server/login_throttle.h"
#include "server/session_store.h"

namespace server {

struct LoginResult {
  int status = 1;       // 0 logged in, 1 refused
  SessionInfo session;  // when logged in
  rtl::String company_name;
  rtl::String error;  // when refused: what the caller may be told
};

// `record` is the nine-element login record [alias, user, password, user type, company,
// program, client address, protocol, "N"]. The user must exist, be active, give its password
// and have the company among its own; then a new session number is handed out. A wrong user or
// password gets the same answer as a missing one, after the same time, and every refusal makes
// the throttle's next wait for that user and `client_address` longer. The password is never
// kept nor logged.
LoginResult CheckLogin(dac::Connection& db, const SessionStore& sessions, LoginThrottle& throttle,
                       const ole::Variant& record, std::string_view client_address);

// The output ProgramLogin answers after a login: [session (i4), user type (str), company name (str)].
ole::Variant LoginOutput(const LoginResult& result);

}  // namespace server
