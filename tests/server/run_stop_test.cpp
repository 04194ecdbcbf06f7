// Detener on a live run of 3,000 employees, in process and over HTTP on both databases: the
// run is held by the liquidation's gate after a third, asked to stop from another connection,
// and then let go. It must stop there with whole employees only, say so once in its log, and a
// rerun must liquidate the rest: the two together give what one clean run gives.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "liquidation/set_based_totals.h"
#include "platform/datasnap/late_bound_call.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/utf.h"
#include "server/liquidation/column_values.h"
#include "server_fixture.h"
#include "support/run_gate.h"
#include "support/scoped_env.h"
#include "support/wait_until.h"

namespace server_test {
namespace {

using datasnap::Invoke;
using ole::Variant;

constexpr char16_t kPassword[] = u"clave-de-la-demo";
constexpr int kEmployees = 3000;
constexpr int kHoldAfter = 1000;
// A result row but for when and by which run it was written.
constexpr char kResultColumns[] =
    "COD_EMPR, COD_EMPL, FEC_INIC, FEC_FINA, NUM_INSI, PUN_TOTA, PUN_EVAL, PUN_LIQU, RMT_IPRO, COD_USUA";

struct Answer {
  int status = -1;
  Variant output;
  rtl::String error;
  std::string text() const { return rtl::ToUtf8(error); }
};

Answer Call3(datasnap::IAppServer& server, rtl::StringView method, Variant input) {
  Variant output = ole::VarArrayCreate(0, -1), error = rtl::String();
  Answer a;
  a.status = Invoke(server, method, {&input, &output, &error}).AsInteger();
  a.output = output;
  a.error = error.AsString();
  return a;
}

double Today() { return rtl::Date(); }

Variant RunRecord(rtl::Integer session) {
  return ole::VarArrayOf({Variant(rtl::Integer{1}), Variant(1001.0), Variant(Today()), Variant(Today() - 100),
                          Variant(Today() + 31), Variant(false), Variant(rtl::Integer{-1}), Variant(session),
                          Variant(u"demo"), Variant(kEmployeeStatement), Variant(rtl::Integer{0})});
}

Variant RunOf(rtl::Integer company, rtl::Integer session) {
  return ole::VarArrayOf({Variant(company), Variant(session)});
}

class RunStopTest : public ServerTest {
 protected:
  void SetUp() override {
    db_.emplace(GetParam().driver, /*with_fixture=*/false);
    test_support::ScopedEnv password("INSIGNIAS_PASSWORD", rtl::ToUtf8(kPassword).c_str());
    ASSERT_EQ(ServerProcess::Run({"--database", db_->target(), "--init-demo", std::to_string(kEmployees)}),
              0);
    gate_.emplace();
    if (http()) process_ = ServerProcess::Serving(db_->target());
  }

  // Polls Progreso (sleeping between polls) until the run has committed `processed` records.
  bool WaitUntilProcessed(datasnap::IAppServer& server, rtl::Integer session, int processed) {
    return test_support::WaitUntil(
        [&] {
          const auto a = Call3(server, u"Progreso", RunOf(1, session));
          return a.status == 0 && a.output[0].AsInteger() == 1 && a.output[2].AsInteger() == processed;
        },
        test_support::kStateBound, std::chrono::milliseconds(20));
  }

  // Procesar on a connection of its own, as the worker thread calls it.
  std::future<Answer> StartRun(rtl::Integer session) {
    return std::async(std::launch::async, [this, session] {
      auto worker = LoggedIn(u"demo", kPassword, 1);
      return Call3(*worker, u"Procesar", RunRecord(session));
    });
  }

  // The set-based totals of the run's range: employees and points liquidated.
  std::pair<std::int64_t, double> CleanTotals() {
    auto db = db_->Open();
    auto query = db->prepare("SELECT COUNT(*), SUM(PUN_LIQU) FROM (" +
                             liquidation_test::SetBasedTotals(false) + ") T");
    query->bind("COD_EMPR", dac::DataType::SmallInt, dac::Value::integer(1));
    query->bind("FEC_INIC", dac::DataType::Date, dac::Value::date(Today() - 100));
    query->bind("FEC_FINA", dac::DataType::Date, dac::Value::date(Today() + 31));
    EXPECT_EQ(query->step(), dac::StepResult::Row);
    return {server::liquidation::IntegerOf(query->value(0)), server::liquidation::NumberOf(query->value(1))};
  }

  std::optional<test_support::RunGate> gate_;
};

TEST_P(RunStopTest, AHeldRunStopsThereWithWholeEmployeesAndARerunLiquidatesTheRest) {
  rtl::Integer session = 0;
  auto owner = LoggedIn(u"demo", kPassword, 1, &session);
  auto run = StartRun(session);
  gate_->Let(kHoldAfter);
  ASSERT_TRUE(WaitUntilProcessed(*owner, session, kHoldAfter)) << "the run never reached the gate";

  // Asked from another connection of the same user, as a second host would.
  auto other = LoggedIn(u"demo", kPassword, 1);
  const auto stop = Call3(*other, u"Detener", RunOf(1, session));
  gate_->Open();
  const auto stopped = run.get();
  ASSERT_EQ(stop.status, 0) << stop.text();
  EXPECT_EQ(stopped.status, 1) << stopped.text();
  ASSERT_TRUE(stopped.output.IsArray()) << stopped.text();
  const int total = stopped.output[0].AsInteger();
  const int processed = stopped.output[1].AsInteger();
  EXPECT_EQ(total, kEmployees);
  EXPECT_EQ(processed, kHoldAfter);

  EXPECT_EQ(db_->Scalar("SELECT NUM_PROC FROM BP_EJLIQ WHERE RMT_IPRO = " + std::to_string(session)),
            processed);
  EXPECT_EQ(db_->Scalar("SELECT NRO_REGI FROM GN_RGPRO WHERE RMT_IPRO = " + std::to_string(session)),
            processed);
  EXPECT_EQ(
      db_->Scalar("SELECT COUNT(*) FROM GN_RGPRO WHERE DES_RGPR = 'Liquidación detenida' AND RMT_IPRO = " +
                  std::to_string(session)),
      1);
  const std::string stop_entry =
      "SELECT COUNT(*) FROM GN_DLOGE WHERE TXT_ERRO LIKE '%detenido a pedido del usuario "
      "demo. Se procesaron " +
      std::to_string(processed) + " de " + std::to_string(total) + " registros%'";
  EXPECT_EQ(db_->Scalar(stop_entry), 1);
  // Whole employees only: every result row belongs to one of the processed employees, none of
  // the others has one.
  const auto liquidated = db_->Scalar("SELECT COUNT(*) FROM BP_LIQIN");
  EXPECT_GT(liquidated, 0);
  EXPECT_LE(liquidated, processed);
  // Its own history row: stopped, by whom, after how many of how many, with its totals.
  EXPECT_EQ(
      db_->Scalar("SELECT COUNT(*) FROM BP_HILIQ WHERE EST_EJEC = 'D' AND USU_DETE = 'demo' AND NUM_LIST = " +
                  std::to_string(total) + " AND NUM_PROC = " + std::to_string(processed) +
                  " AND NUM_LIQU = " + std::to_string(liquidated) + " AND HOR_FINA IS NOT NULL"),
      1);
  const auto stopped_points = db_->Scalar("SELECT CAST(ROUND(PUN_LIQU * 100) AS INTEGER) FROM BP_HILIQ");
  EXPECT_EQ(stopped_points, db_->Scalar("SELECT CAST(ROUND(SUM(PUN_LIQU) * 100) AS INTEGER) FROM BP_LIQIN"));

  // The rerun takes up the rest: the employees whose result the stopped run wrote are not
  // liquidated again, those it did not reach (or that failed) are. Its counters go on from the
  // stopped run's over the whole list; its history row counts what it did itself.
  const auto left = total - liquidated;
  const auto rest = StartRun(session).get();
  ASSERT_TRUE(rest.output.IsArray()) << rest.text();
  EXPECT_EQ(rest.output[0].AsInteger(), total) << rest.text();
  EXPECT_EQ(rest.output[1].AsInteger(), total) << rest.text();
  EXPECT_EQ(db_->Scalar(stop_entry), 0);
  const auto stopped_id = db_->Scalar("SELECT MIN(RMT_EJEC) FROM BP_HILIQ");
  EXPECT_EQ(db_->Scalar("SELECT NUM_LIST FROM BP_HILIQ WHERE RMT_EJEC > " + std::to_string(stopped_id)),
            left);
  EXPECT_EQ(db_->Scalar("SELECT RMT_CONT FROM BP_HILIQ WHERE RMT_EJEC > " + std::to_string(stopped_id)),
            stopped_id);
  EXPECT_EQ(
      db_->Scalar("SELECT COUNT(*) FROM GN_RGPRO WHERE DES_RGPR LIKE '%continúa la liquidación detenida " +
                  std::to_string(stopped_id) + ": " + std::to_string(liquidated) +
                  " empleados ya liquidados%' AND RMT_IPRO = " + std::to_string(session)),
      1);
  const auto [employees, points] = CleanTotals();
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM BP_LIQIN"), employees);
  auto check = db_->Open();
  auto sum = check->prepare("SELECT SUM(PUN_LIQU) FROM BP_LIQIN");
  ASSERT_EQ(sum->step(), dac::StepResult::Row);
  EXPECT_DOUBLE_EQ(server::liquidation::NumberOf(sum->value(0)), points);
  const auto rest_id = db_->Scalar("SELECT MAX(RMT_EJEC) FROM BP_HILIQ");
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM BP_LIQIN WHERE RMT_EJEC = " + std::to_string(rest_id)),
            employees - liquidated);

  // A run after the completed rerun is a whole one again: a clean run to compare with.
  db_->Exec("CREATE TABLE LIQIN_RETOMADA AS SELECT " + std::string(kResultColumns) + " FROM BP_LIQIN");
  const auto clean = StartRun(session).get();
  ASSERT_TRUE(clean.output.IsArray()) << clean.text();
  EXPECT_EQ(clean.output[0].AsInteger(), total) << clean.text();
  const auto clean_id = db_->Scalar("SELECT MAX(RMT_EJEC) FROM BP_HILIQ");
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM BP_HILIQ WHERE RMT_CONT IS NULL"), 2);  // whole runs
  const auto run_value = [&](const char* column, std::int64_t id) {
    return db_->Scalar("SELECT " + std::string(column) +
                       " FROM BP_HILIQ WHERE RMT_EJEC = " + std::to_string(id));
  };
  for (const char* column : {"NUM_LIQU", "CAST(ROUND(PUN_LIQU * 100) AS INTEGER)"}) {
    SCOPED_TRACE(column);
    EXPECT_EQ(run_value(column, stopped_id) + run_value(column, rest_id), run_value(column, clean_id));
  }
  // The employees that failed in the stopped run were tried again, so they count in both; its
  // last log entry is the stop.
  EXPECT_EQ(run_value("NUM_PROC", stopped_id) + run_value("NUM_PROC", rest_id),
            run_value("NUM_PROC", clean_id) + run_value("NUM_ERRO", stopped_id) - 1);
  EXPECT_EQ(run_value("NUM_ERRO", rest_id), run_value("NUM_ERRO", clean_id));
  EXPECT_EQ(run_value("NUM_LIQU", clean_id), employees);
  const std::string clean_rows = "SELECT " + std::string(kResultColumns) + " FROM BP_LIQIN";
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM (" + clean_rows + " EXCEPT SELECT * FROM LIQIN_RETOMADA) X"),
            0);
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM (SELECT * FROM LIQIN_RETOMADA EXCEPT " + clean_rows + ") X"),
            0);
}

// Refusals: another user's session, a company the caller may not see, a session without a
// live run, a malformed request. Each answers 1 with a Spanish reason and stops nothing.
TEST_P(RunStopTest, OnlyTheOwnerOfALiveRunStopsIt) {
  rtl::Integer session = 0;
  auto owner = LoggedIn(u"demo", kPassword, 1, &session);
  auto run = StartRun(session);
  gate_->Let(kHoldAfter);
  ASSERT_TRUE(WaitUntilProcessed(*owner, session, kHoldAfter)) << "the run never reached the gate";

  struct Case {
    Variant request;
    const char* reason;
  };
  const Case cases[] = {
      {RunOf(2, session), "La empresa 2 no está autorizada"},
      {RunOf(1, session + 1000), "no es del usuario"},
      {ole::VarArrayOf({Variant(rtl::Integer{1})}), "Detener espera [empresa, sesión]"},
  };
  for (const auto& c : cases) {
    const auto refused = Call3(*owner, u"Detener", c.request);
    EXPECT_EQ(refused.status, 1) << c.reason;
    EXPECT_NE(refused.text().find(c.reason), std::string::npos) << refused.text();
  }
  gate_->Open();
  const auto ended = run.get();
  ASSERT_TRUE(ended.output.IsArray()) << ended.text();
  EXPECT_EQ(ended.output[1].AsInteger(), kEmployees) << "a refused request stopped the run";

  const auto late = Call3(*owner, u"Detener", RunOf(1, session));
  EXPECT_EQ(late.status, 1);
  EXPECT_NE(late.text().find("no hay una liquidación en curso de la empresa 1 y la sesión " +
                             std::to_string(session)),
            std::string::npos)
      << late.text();
}

// A run that holds its claim but still reads its employees has no registry row of its own to
// mark: Detener answers 2, asking again later, and the run goes on to its end. Held by a lock on
// the employees' table, which only PostgreSQL makes a reader wait for.
TEST_P(RunStopTest, ARunStillListingItsEmployeesIsToBeAskedAgain) {
  if (!db_->is_pg()) GTEST_SKIP() << "SQLite lets a reader through a writer's lock";
  rtl::Integer session = 0;
  auto owner = LoggedIn(u"demo", kPassword, 1, &session);
  gate_->Open();
  auto lock = db_->Open();
  lock->begin();
  lock->execute("LOCK TABLE BI_EMPLE IN ACCESS EXCLUSIVE MODE");
  auto run = StartRun(session);
  // Released before the run is waited for, however the test ends.
  struct Release {
    dac::Connection& db;
    ~Release() { db.rollback(); }
  } release{*lock};
  ASSERT_TRUE(test_support::WaitUntil(
      [&] {
        return db_->Scalar(
                   "SELECT COUNT(*) FROM pg_locks WHERE NOT granted AND relation = "
                   "'bi_emple'::regclass") > 0;
      },
      test_support::kStateBound, std::chrono::milliseconds(20)))
      << "the run never waited for the employees' table";

  const auto early = Call3(*owner, u"Detener", RunOf(1, session));
  EXPECT_EQ(early.status, 2) << early.text();
  EXPECT_NE(early.text().find("todavía está leyendo sus empleados; vuelva a pedir la detención"),
            std::string::npos)
      << early.text();
  lock->rollback();
  const auto ended = run.get();
  ASSERT_TRUE(ended.output.IsArray()) << ended.text();
  EXPECT_EQ(ended.output[1].AsInteger(), kEmployees) << "a request answered 2 stopped the run";
}

INSTANTIATE_ALL_WAYS(RunStopTest);

}  // namespace
}  // namespace server_test
