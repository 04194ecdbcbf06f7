// The application server goes away: killed while Procesar runs, or restarted between two runs,
// with the module loaded in this process and speaking DCOM to insignias-server.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fault_fixture.h"
#include "framework/Ugnproce.h"
#include "platform/rtl/utf.h"
#include "server_process.h"

namespace faults {
namespace {

using run_test::ServerProcess;

std::string StoreName(const ::testing::TestParamInfo<Store>& info) {
  return info.param == Store::Postgres ? "Postgres" : "Sqlite";
}

class ServerFault : public ::testing::TestWithParam<Store> {};

TEST_P(ServerFault, KilledDuringProcesarTheRunFailsClearlyKeepsWhatItFinishedAndTheNextRunWorks) {
  constexpr int kEmployees = 600;
  DemoStore store(GetParam(), kEmployees);
  auto server = std::make_unique<ServerProcess>(store.target());
  const int port = server->port();
  OpenedModule module;
  auto user = std::make_unique<ModuleUser>(module, DcomSession(server->address()));
  ASSERT_TRUE(user->loaded());
  user->SelectEmployees();
  const rtl::Integer session = framework::gInSessionID;

  const RunEnd cut = user->Start([&] { server->Kill(); }, kEmployees / 3);

  ASSERT_TRUE(cut.fault_injected) << "the run ended before the server could be killed";
  EXPECT_NE(cut.status, ZW_OK);
  EXPECT_EQ(cut.Closing(), nullptr) << cut.Shown();
  ASSERT_FALSE(cut.errors.empty()) << cut.Shown();
  EXPECT_NE(rtl::ToUtf8(cut.errors.back().message).find(server->address()), std::string::npos) << cut.Shown();
  EXPECT_TRUE(user->host().Enabled(u"BitBtnAcepta"));
  const std::int64_t kept = ExpectNothingLost(store, session);
  EXPECT_LT(kept, kEmployees - 2);

  // The list could not be reloaded without the server: a start says there is nothing to run.
  const RunEnd empty = user->Start();
  EXPECT_EQ(empty.status, ZW_ABORTED) << empty.Shown();
  ASSERT_EQ(empty.boxes.size(), 1u) << empty.Shown();
  EXPECT_EQ(rtl::ToUtf8(empty.boxes[0].text), "No hay registros para generar el proceso.");

  // The server back on its port: the same loaded module lists and runs again, to the end.
  server = std::make_unique<ServerProcess>(store.target(), port);
  user->SelectEmployees();
  const RunEnd again = user->Start();
  ExpectCompleted(again, kEmployees);
  EXPECT_EQ(ExpectNothingLost(store, session), kEmployees - 2);

  // And so does a fresh load.
  user.reset();
  ModuleUser fresh(module, DcomSession(server->address()));
  ASSERT_TRUE(fresh.loaded());
  fresh.SelectEmployees();
  ExpectCompleted(fresh.Start(), kEmployees);
}

TEST_P(ServerFault, RestartedBetweenTwoRunsTheLoadedModuleRunsAgain) {
  constexpr int kEmployees = 30;
  DemoStore store(GetParam(), kEmployees);
  auto server = std::make_unique<ServerProcess>(store.target());
  const int port = server->port();
  OpenedModule module;
  ModuleUser user(module, DcomSession(server->address()));
  ASSERT_TRUE(user.loaded());
  user.SelectEmployees();
  ExpectCompleted(user.Start(), kEmployees);

  server.reset();
  server = std::make_unique<ServerProcess>(store.target(), port);
  // The list reloads through the restarted server, and the run goes through it.
  EXPECT_EQ(user.SelectEmployees(), "Nro. Registros ( " + std::to_string(kEmployees) + " )");
  const rtl::Integer session = framework::gInSessionID;
  const RunEnd second = user.Start();
  ExpectCompleted(second, kEmployees);
  EXPECT_EQ(ExpectNothingLost(store, session), kEmployees - 2);
}

INSTANTIATE_TEST_SUITE_P(Stores, ServerFault, ::testing::Values(Store::Sqlite, Store::Postgres), StoreName);

}  // namespace
}  // namespace faults
