// PostgreSQL restarted (fast shutdown, every connection cut) while insignias-server runs
// Procesar for the module loaded in this process.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fault_fixture.h"
#include "framework/Ugnproce.h"
#include "platform/rtl/utf.h"
#include "server_process.h"
#include "support/pg_cluster.h"

namespace faults {
namespace {

TEST(PostgresRestart, MidRunTheRunEndsWithAClearErrorAndItsClaimDoesNotBlockTheNextRun) {
  constexpr int kEmployees = 600;
  DemoStore store(Store::Postgres, kEmployees);
  run_test::ServerProcess server(store.target());
  OpenedModule module;
  auto user = std::make_unique<ModuleUser>(module, DcomSession(server.address()));
  ASSERT_TRUE(user->loaded());
  user->SelectEmployees();
  const rtl::Integer session = framework::gInSessionID;

  const RunEnd cut = user->Start([] { test_support::PgCluster::instance().restart(); }, kEmployees / 3);

  ASSERT_TRUE(cut.fault_injected) << "the run ended before the restart";
  EXPECT_NE(cut.status, ZW_OK);
  EXPECT_EQ(cut.Closing(), nullptr) << cut.Shown();
  ASSERT_FALSE(cut.errors.empty()) << cut.Shown();
  const std::string message = rtl::ToUtf8(cut.errors.back().message);
  EXPECT_EQ(message.rfind("Error en la ejecución del hilo Cálculo de Variables: ", 0), 0u) << cut.Shown();
  const std::int64_t kept = ExpectNothingLost(store, session);
  EXPECT_LT(kept, kEmployees - 2);

  // The same loaded module, through the same server process: the list and a whole run.
  EXPECT_EQ(user->SelectEmployees(), "Nro. Registros ( " + std::to_string(kEmployees) + " )");
  ExpectCompleted(user->Start(), kEmployees);
  EXPECT_EQ(ExpectNothingLost(store, session), kEmployees - 2);

  user.reset();
  ModuleUser fresh(module, DcomSession(server.address()));
  ASSERT_TRUE(fresh.loaded());
  fresh.SelectEmployees();
  ExpectCompleted(fresh.Start(), kEmployees);
}

}  // namespace
}  // namespace faults
