#pragma once
// Runs as the worker thread makes them over HTTP: the three-argument calls, the demo database
// the program makes, the run's input record, and waiting on Progreso.
#include <memory>
#include <string>

#include "platform/datasnap/app_server.h"
#include "platform/datasnap/http_app_server.h"
#include "platform/ole/variant.h"
#include "server_fixture.h"

namespace server_test {

// The demo user's password in a database DemoDatabase made.
inline constexpr char16_t kDemoRunPassword[] = u"clave-de-la-demo";

struct CallAnswer {
  int status = -1;
  ole::Variant output;
  rtl::String error;
};

// A method that takes (input, var output, var error) and answers a status.
CallAnswer Call3(datasnap::IAppServer& server, rtl::StringView method, ole::Variant input);

// The demo database of `employees` employees, made by the program itself.
std::unique_ptr<TestDatabase> DemoDatabase(const std::string& driver, int employees);

// A new connection to the server at "HOST:PORT".
std::unique_ptr<datasnap::HttpAppServer> ConnectTo(const std::string& address);

// The input record the form builds: the demo's awards fall in the last three months.
ole::Variant RunRecord(rtl::Integer session, rtl::Integer company = 1);
ole::Variant ProgressRequest(rtl::Integer session);

// Polls Progreso (sleeping between polls) until the run shows `state` and, unless -1, `total`
// (a claim alone shows none; the run's start shows it with the registry row), for a minute at most.
bool WaitForState(datasnap::IAppServer& server, rtl::Integer session, int state, int total = -1);

}  // namespace server_test
