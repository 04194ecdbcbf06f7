#include "run_calls.h"

#include <chrono>
#include <cstdlib>

#include "platform/datasnap/late_bound_call.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/utf.h"
#include "server/class_ids.h"
#include "support/wait_until.h"

namespace server_test {

using ole::Variant;

CallAnswer Call3(datasnap::IAppServer& server, rtl::StringView method, Variant input) {
  Variant output = ole::VarArrayCreate(0, -1), error = rtl::String();
  CallAnswer a;
  a.status = datasnap::Invoke(server, method, {&input, &output, &error}).AsInteger();
  a.output = output;
  a.error = error.AsString();
  return a;
}

std::unique_ptr<TestDatabase> DemoDatabase(const std::string& driver, int employees) {
  auto db = std::make_unique<TestDatabase>(driver, /*with_fixture=*/false);
  ::setenv("INSIGNIAS_PASSWORD", rtl::ToUtf8(kDemoRunPassword).c_str(), 1);
  const int code = ServerProcess::Run({"--database", db->target(), "--init-demo", std::to_string(employees)});
  ::unsetenv("INSIGNIAS_PASSWORD");
  EXPECT_EQ(code, 0);
  return db;
}

std::unique_ptr<datasnap::HttpAppServer> ConnectTo(const std::string& address) {
  return std::make_unique<datasnap::HttpAppServer>(rtl::FromUtf8(address), server::kRemoteProgId,
                                                   server::kRemoteClassId);
}

Variant RunRecord(rtl::Integer session, rtl::Integer company) {
  const double today = rtl::Date();
  return ole::VarArrayOf({Variant(company), Variant(1001.0), Variant(today), Variant(today - 100),
                          Variant(today + 31), Variant(false), Variant(rtl::Integer{-1}), Variant(session),
                          Variant(u"demo"), Variant(kEmployeeStatement), Variant(rtl::Integer{0})});
}

Variant ProgressRequest(rtl::Integer session) {
  return ole::VarArrayOf({Variant(rtl::Integer{1}), Variant(session)});
}

bool WaitForState(datasnap::IAppServer& server, rtl::Integer session, int state, int total) {
  return test_support::WaitUntil(
      [&] {
        const auto a = Call3(server, u"Progreso", ProgressRequest(session));
        return a.status == 0 && a.output[0].AsInteger() == state &&
               (total < 0 || a.output[1].AsInteger() == total);
      },
      test_support::kStateBound, std::chrono::milliseconds(20));
}

}  // namespace server_test
