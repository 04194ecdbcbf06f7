// Procesar through insignias-server as the worker thread calls it: a smoke run on the demo
// database, a run followed from a second server process over the same PostgreSQL while a second
// run of the same company and session is refused, and a server killed in the middle of a run.
// The tests hold a run before its first employee with the liquidation's gate for as long as
// they need it under way.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/datasnap/http_app_server.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "run_calls.h"
#include "server_fixture.h"
#include "support/run_gate.h"
#include "support/wait_until.h"

namespace server_test {
namespace {

using ole::Variant;

constexpr const char16_t* kPassword = kDemoRunPassword;

std::unique_ptr<datasnap::HttpAppServer> Connect(const ServerProcess& process) {
  return ConnectTo(process.address());
}

class RunOverHttp : public ::testing::TestWithParam<std::string> {};

TEST_P(RunOverHttp, TheDemoRunEndsAndProgresoCountsIt) {
  auto db = DemoDatabase(GetParam(), 6);
  auto process = ServerProcess::Serving(db->target());
  auto server = Connect(*process);
  const auto session = LogIn(*server, u"demo", kPassword, 1);
  const auto run = Call3(*server, u"Procesar", RunRecord(session));
  // The demo has faulty employees on purpose: the run ends with errors logged.
  EXPECT_EQ(run.status, 1) << rtl::ToUtf8(run.error);
  ASSERT_TRUE(run.output.IsArray());
  EXPECT_EQ(run.output[0].AsInteger(), 6);
  const auto progress = Call3(*server, u"Progreso", ProgressRequest(session));
  ASSERT_EQ(progress.status, 0);
  EXPECT_EQ(progress.output[0].AsInteger(), 2);
  EXPECT_EQ(progress.output[2].AsInteger(), run.output[1].AsInteger());
  EXPECT_GT(db->Scalar("SELECT COUNT(*) FROM BP_LIQIN"), 0);
}

// A run whose server dies halfway: while it lives its clean-up is refused and it reads as
// running; once its process is gone every reader sees it ended (abandoned), and the next run
// takes over.
TEST_P(RunOverHttp, ADeadRunReadsAsEndedAndTheNextRunTakesItOver) {
  constexpr int kEmployees = 12;
  auto db = DemoDatabase(GetParam(), kEmployees);
  test_support::RunGate gate;
  auto first = ServerProcess::Serving(db->target());
  auto runner = Connect(*first);
  const auto session = LogIn(*runner, u"demo", kPassword, 1);
  auto run = std::async(std::launch::async, [&] { return Call3(*runner, u"Procesar", RunRecord(session)); });
  gate.Let(3);
  const std::string processed =
      "SELECT COUNT(*) FROM BP_EJLIQ WHERE EST_EJEC = 'P' AND NUM_PROC = 3 AND RMT_IPRO = " +
      std::to_string(session);
  test_support::WaitUntil([&] { return db->Scalar(processed) != 0; }, test_support::kStateBound,
                          std::chrono::milliseconds(20));
  ASSERT_EQ(db->Scalar(processed), 1) << "the run never reached its third employee";

  auto watcher = Connect(*first);
  LogIn(*watcher, u"demo", kPassword, 1);
  const Variant company = rtl::SmallInt{1}, number = session;
  const Variant clean_up =
      ole::VarArrayOf({Variant(kDeleteLog), company, number, Variant(u"demo"), Variant(u"ZInsCalc")});
  const auto refused = Call3(*watcher, u"EjecutarSQL", clean_up);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(rtl::ToUtf8(refused.error).find("en curso"), std::string::npos) << rtl::ToUtf8(refused.error);
  EXPECT_EQ(Call3(*watcher, u"Progreso", ProgressRequest(session)).output[0].AsInteger(), 1);

  first->Kill();
  EXPECT_THROW(run.get(), rtl::Exception);
  auto second = ServerProcess::Serving(db->target());
  auto follower = Connect(*second);
  LogIn(*follower, u"demo", kPassword, 1);
  ASSERT_TRUE(WaitForState(*follower, session, 2)) << "the dead run still reads as running";
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM BP_EJLIQ WHERE EST_EJEC = 'T' AND FEC_FINA IS NOT NULL"), 1);
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM GN_RGPRO WHERE DES_RGPR LIKE 'Liquidación abandonada%'"), 1);
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM GN_LOGPR WHERE FEC_FINA IS NULL"), 0);
  EXPECT_EQ(
      db->Scalar(
          "SELECT COUNT(*) FROM BP_HILIQ WHERE EST_EJEC = 'A' AND HOR_FINA IS NOT NULL AND NUM_PROC = 3"),
      1);
  // Nothing is left to stop.
  const auto stop = Call3(*follower, u"Detener", ProgressRequest(session));
  EXPECT_EQ(stop.status, 1);
  EXPECT_NE(rtl::ToUtf8(stop.error).find("no hay una liquidación en curso"), std::string::npos)
      << rtl::ToUtf8(stop.error);
  EXPECT_EQ(Call3(*follower, u"EjecutarSQL", clean_up).status, 0);

  gate.Open();
  const auto again = Call3(*follower, u"Procesar", RunRecord(session));
  EXPECT_EQ(again.output[0].AsInteger(), kEmployees) << rtl::ToUtf8(again.error);
  EXPECT_EQ(again.output[1].AsInteger(), kEmployees);
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM BP_HILIQ"), 2);
}

INSTANTIATE_TEST_SUITE_P(Drivers, RunOverHttp, ::testing::Values("SQLITE", "PG"),
                         [](const auto& info) { return info.param; });

TEST(TwoServers, ARunIsFollowedThroughTheOtherAndNotRunTwice) {
  auto db = DemoDatabase("PG", 50);
  test_support::RunGate gate;
  auto first = ServerProcess::Serving(db->target());
  auto second = ServerProcess::Serving(db->target());
  auto runner = Connect(*first);
  const auto session = LogIn(*runner, u"demo", kPassword, 1);
  auto run = std::async(std::launch::async, [&] { return Call3(*runner, u"Procesar", RunRecord(session)); });
  const test_support::OpenGateOnExit open_gate{gate};

  auto watcher = Connect(*second);
  LogIn(*watcher, u"demo", kPassword, 1);
  ASSERT_TRUE(WaitForState(*watcher, session, 1, 50))
      << "the run never showed as running through the second server";
  data::TParams params;
  params.CreateParam(data::ftSmallint, u"PSM_COD_EMPR", data::ptInput).SetAsSmallInt(1);
  params.CreateParam(data::ftInteger, u"PIN_RMT_IPRO", data::ptInput).SetAsInteger(session);
  params.CreateParam(data::ftString, u"PST_COD_PROG", data::ptInput);
  params.CreateParam(data::ftString, u"PST_COD_USUA", data::ptInput);
  const auto registry = watcher->GetRecords(u"DtsPGnRgpro", u"", params);
  ASSERT_EQ(registry.rows.size(), 1u);
  EXPECT_EQ(registry.rows[0].values[registry.fieldDefs.IndexOf(u"NUM_RGPR")].AsInteger(), 50);

  const auto twice = Call3(*watcher, u"Procesar", RunRecord(session));
  EXPECT_EQ(twice.status, 1);
  EXPECT_NE(rtl::ToUtf8(twice.error).find("Ya hay una liquidación en curso"), std::string::npos)
      << rtl::ToUtf8(twice.error);

  gate.Open();
  const auto ended = run.get();
  EXPECT_EQ(ended.output[0].AsInteger(), 50) << rtl::ToUtf8(ended.error);
  EXPECT_EQ(ended.output[1].AsInteger(), 50);
  EXPECT_TRUE(WaitForState(*watcher, session, 2));
}

TEST(KilledServer, TheRunsCallerGetsAClearErrorNotASuccess) {
  auto db = DemoDatabase("SQLITE", 50);
  // The run is still waiting at the gate when the server dies.
  test_support::RunGate gate;
  auto process = ServerProcess::Serving(db->target());
  auto runner = Connect(*process);
  const auto session = LogIn(*runner, u"demo", kPassword, 1);
  auto run = std::async(std::launch::async, [&] { return Call3(*runner, u"Procesar", RunRecord(session)); });
  const test_support::OpenGateOnExit open_gate{gate};
  auto watcher = Connect(*process);
  LogIn(*watcher, u"demo", kPassword, 1);
  ASSERT_TRUE(WaitForState(*watcher, session, 1)) << "waited for the run to show as running";
  process->Kill();
  try {
    const auto answer = run.get();
    ADD_FAILURE() << "Procesar answered " << answer.status << " from a killed server";
  } catch (const rtl::EOleException& e) {
    EXPECT_NE(std::string(e.what()).find(process->address()), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace server_test
