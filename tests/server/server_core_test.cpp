// The server core's own state: what it keeps of a connection in the database, and when a
// connection ends without a disconnect.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/datasnap/late_bound_call.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "server/app_server_core.h"
#include "server/class_ids.h"
#include "server/database.h"
#include "server_fixture.h"
#include "support/run_gate.h"
#include "support/wait_until.h"

namespace server_test {
namespace {

using ole::Variant;

class ServerCore : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { db_.emplace(GetParam()); }
  std::unique_ptr<server::AppServerCore> Core(std::chrono::seconds idle = std::chrono::hours(1)) {
    server::AppServerCore::Options options;
    options.idle_limit = idle;
    return std::make_unique<server::AppServerCore>(server::Database::Open(db_->target()), options);
  }
  std::optional<TestDatabase> db_;
};

TEST_P(ServerCore, KeepsOnlyAHashOfTheTokenAndNoPassword) {
  auto core = Core();
  const auto token = core->Connect(server::kRemoteProgId, u"", "10.1.2.3");
  std::vector<Variant> args{LoginRecord(u"demo", kDemoPassword, 1), Variant(), Variant()};
  ASSERT_EQ(core->Call(token, u"ProgramLogin", args, "10.1.2.3").AsInteger(), 0);
  std::vector<Variant> target{Variant(u"DCOM"), Variant(u"postgresql://yo:secreto@otro/db")};
  core->Call(token, u"Set_Appserver", target, "10.1.2.3");

  auto db = db_->Open();
  auto st = db->prepare("SELECT * FROM SV_CONEX");
  ASSERT_EQ(st->step(), dac::StepResult::Row);
  for (int i = 0; i < st->column_count(); ++i) {
    const auto value = st->value(i);
    if (value.kind() != dac::Value::Kind::Text) continue;
    EXPECT_EQ(value.as_text().find(token), std::string::npos) << st->column(i).name;
    EXPECT_EQ(value.as_text().find("clave-demo"), std::string::npos) << st->column(i).name;
    EXPECT_EQ(value.as_text().find("secreto"), std::string::npos) << st->column(i).name;
  }
  EXPECT_EQ(st->value("COD_USUA").as_text(), "demo");
  EXPECT_EQ(st->value("LIS_EMPR").as_text(), "1");
  EXPECT_EQ(st->value("PRO_APPS").as_text(), "DCOM");
  EXPECT_EQ(st->step(), dac::StepResult::Done);
}

TEST_P(ServerCore, AnIdleConnectionExpires) {
  auto core = Core(std::chrono::seconds(0));
  const auto token = core->Connect(server::kRemoteProgId, u"", "local");
  db_->Exec("UPDATE SV_CONEX SET FEC_USOS = '2000-01-01 00:00:00'");
  std::vector<Variant> none;
  EXPECT_THROW(core->Call(token, u"BuscarFechaServidor", none, "local"), server::EUnknownConnection);
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM SV_CONEX"), 0);
}

TEST_P(ServerCore, AConnectionThatNeverLoggedInExpiresWithinMinutes) {
  auto core = Core();
  const auto idle = core->Connect(server::kRemoteProgId, u"", "local");
  const auto used = core->Connect(server::kRemoteProgId, u"", "local");
  const auto logged = core->Connect(server::kRemoteProgId, u"", "local");
  std::vector<Variant> login{LoginRecord(u"demo", kDemoPassword, 1), Variant(), Variant()};
  ASSERT_EQ(core->Call(logged, u"ProgramLogin", login, "local").AsInteger(), 0);
  // Made an hour ago, all three used just now.
  db_->Exec("UPDATE SV_CONEX SET FEC_CREA = '2000-01-01 00:00:00'");
  std::vector<Variant> none;
  EXPECT_THROW(core->Call(used, u"BuscarFechaServidor", none, "local"), server::EUnknownConnection);
  core->Call(logged, u"BuscarFechaServidor", none, "local");
  // The sweep of a new core takes the one nobody calls.
  Core()->Connect(server::kRemoteProgId, u"", "local");
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM SV_CONEX WHERE FEC_CREA < '2001-01-01'"), 1);
  EXPECT_THROW(core->Call(idle, u"BuscarFechaServidor", none, "local"), server::EUnknownConnection);
}

TEST_P(ServerCore, AnotherCoreOverTheSameDatabaseAnswersTheConnection) {
  auto one = Core(), other = Core();
  const auto token = one->Connect(server::kRemoteProgId, u"", "local");
  std::vector<Variant> args{LoginRecord(u"demo", kDemoPassword, 1), Variant(), Variant()};
  ASSERT_EQ(one->Call(token, u"ProgramLogin", args, "local").AsInteger(), 0);
  data::TParams none;
  EXPECT_EQ(other->Records(token, u"DtsPTemporal", u"select * from gn_paise", none).rows.size(), 1u);
  other->Disconnect(token);
  EXPECT_THROW(one->Records(token, u"DtsPTemporal", u"select * from gn_paise", none),
               server::EUnknownConnection);
}

TEST(ServerCoreRuns, RefusesARunPastTheLimitWhileOthersAreUnderWay) {
  TestDatabase db("SQLITE");
  db.Exec("INSERT INTO GN_PROGR (COD_PROG, NOM_PROG) VALUES ('ZInsCalc', 'Liquidación de Insignias')");
  server::AppServerCore::Options options;
  options.max_runs = 1;
  server::AppServerCore core(server::Database::Open(db.target()), options);
  auto login = [&](std::string& token) {
    token = core.Connect(server::kRemoteProgId, u"", "local");
    std::vector<Variant> args{LoginRecord(u"demo", kDemoPassword, 1), Variant(), Variant()};
    EXPECT_EQ(core.Call(token, u"ProgramLogin", args, "local").AsInteger(), 0);
    return args[1][0].AsInteger();
  };
  auto record = [](rtl::Integer session) {
    return ole::VarArrayOf({Variant(rtl::Integer{1}), Variant(1001.0), Variant(kJanuaryFirst),
                            Variant(kJanuaryFirst), Variant(kJanuaryLast), Variant(false),
                            Variant(rtl::Integer{-1}), Variant(session), Variant(u"demo"),
                            Variant(kEmployeeStatement), Variant(rtl::Integer{0})});
  };
  std::string first_token, second_token;
  const auto first = login(first_token), second = login(second_token);
  // The first run waits at the gate before its first employee.
  test_support::RunGate gate;
  std::vector<Variant> first_args{record(first), Variant(), Variant()};
  auto running = std::async(std::launch::async, [&] {
    return core.Call(first_token, u"Procesar", first_args, "local").AsInteger();
  });
  const test_support::OpenGateOnExit open_gate{gate};
  test_support::WaitUntil([&] { return core.active_runs() != 0; }, std::chrono::seconds(30),
                          std::chrono::milliseconds(5));
  ASSERT_EQ(core.active_runs(), 1) << "waited for the first run to be under way; "
                                   << (running.wait_for(std::chrono::seconds(0)) == std::future_status::ready
                                           ? "it ended: " + rtl::ToUtf8(first_args[2].AsString())
                                           : "it has not ended");
  std::vector<Variant> args{record(second), Variant(), Variant()};
  EXPECT_EQ(core.Call(second_token, u"Procesar", args, "local").AsInteger(), 1);
  EXPECT_NE(rtl::ToUtf8(args[2].AsString()).find("liquidaciones en curso"), std::string::npos);
  gate.Open();
  running.get();
  EXPECT_EQ(core.active_runs(), 0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, ServerCore, ::testing::Values("SQLITE", "PG"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace server_test
