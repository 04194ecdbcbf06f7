// The liquidation's throughput for 1,000, 10,000 and 100,000 employees with three awards each in
// the range, on SQLite and on a throwaway PostgreSQL cluster, against the set-based baseline: one
// INSERT ... SELECT computing and writing the same totals. Both replace the rows of the range, so
// every repetition does the same work; the "Continued" groups run after a run stopped at half. Names
// pair "<Group>/run" with "<Group>/baseline".
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "liquidation/set_based_totals.h"
#include "platform/dac/open.h"
#include "platform/rtl/datetime.h"
#include "server/demo/demo_data.h"
#include "server/liquidation_api.h"
#include "support/pg_cluster.h"
#include "support/sqlite_temp_file.h"

namespace {

const char16_t* const kEmployeeStatement =
    u"SELECT DISTINCT A.COD_EMPL, B.NOM_EMPL, B.APE_EMPL FROM BP_ASINS A, BI_EMPLE B WHERE A.COD_EMPR = "
    u"B.COD_EMPR "
    u"AND A.COD_EMPL = B.COD_EMPL AND A.COD_EMPR = :P_COD_EMPR AND A.FEC_ASIG BETWEEN :P_FEC_INIC AND "
    u":P_FEC_FINA";

// The demo's awards fall in the month of this day and the two before it.
rtl::TDateTime Today() { return rtl::EncodeDate(2024, 3, 15); }
rtl::TDateTime RangeStart() { return rtl::EncodeDate(2024, 1, 1); }
rtl::TDateTime RangeEnd() { return rtl::EncodeDate(2024, 3, 31); }

// A demo database of one size, made once per process and shared by its two benchmarks.
class DemoDatabase {
 public:
  DemoDatabase(const std::string& driver, int employees) : driver_(driver) {
    if (driver == "PG")
      pg_.emplace();
    else
      sqlite_.emplace();
    server::CreateDemo(*open(), employees, "bench", Today());
  }
  std::unique_ptr<dac::Connection> open() const { return dac::Open(driver_, where().params); }
  // As the server object tells a run.
  server::RunDatabase where() const { return {driver_, driver_ == "PG" ? pg_->params() : sqlite_->params()}; }

  static DemoDatabase& Of(const std::string& driver, int employees) {
    static std::map<std::pair<std::string, int>, std::unique_ptr<DemoDatabase>> made;
    auto& slot = made[{driver, employees}];
    if (!slot) slot = std::make_unique<DemoDatabase>(driver, employees);
    return *slot;
  }

 private:
  std::string driver_;
  std::optional<test_support::PgDatabase> pg_;
  std::optional<test_support::SqliteTempFile> sqlite_;
};

class QuietSink : public server::ProgressSink {
 public:
  explicit QuietSink(server::RunDatabase where) : where_(std::move(where)) {}
  const server::RunDatabase* Database() const noexcept override { return &where_; }
  void Registry(const server::ProgressStep&) noexcept override {}
  bool StopRequested() const noexcept override { return false; }

 private:
  server::RunDatabase where_;
};

server::RunInput Run() {
  server::RunInput run;
  run.company = server::kDemoCompany;
  run.process_date = RangeEnd();
  run.period_start = RangeStart();
  run.period_end = RangeEnd();
  run.session_id = 1;
  run.user = rtl::String(server::kDemoUser);
  run.employee_statement = kEmployeeStatement;
  return run;
}

server::SessionInfo Who() {
  server::SessionInfo who;
  who.user = rtl::String(server::kDemoUser);
  who.companies = {server::kDemoCompany};
  who.session_id = 1;
  who.program = u"ZInsCalc";
  return who;
}

// One run of the demo company; false, with the reason given to `state`, when it broke.
bool RunOnce(benchmark::State& state, const DemoDatabase& database, int employees) {
  const auto run = Run();
  const auto who = Who();
  QuietSink sink(database.where());
  const auto db = database.open();
  ole::Variant output;
  rtl::String error;
  try {
    const int status = server::RunLiquidation(*db, run, ole::Variant(), output, error, who, sink);
    // The demo's faulty employees make a run end with status 1; anything else is a broken run.
    if (status == 1 && output[1].AsInteger() == employees) return true;
    state.SkipWithError("the liquidation did not run through");
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  return false;
}

void CountEmployees(benchmark::State& state, int employees) {
  state.counters["employees_per_second"] = benchmark::Counter(
      static_cast<double>(employees) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void Liquidation(benchmark::State& state, const std::string& driver, int employees) {
  auto& database = DemoDatabase::Of(driver, employees);
  for (auto _ : state)
    if (!RunOnce(state, database, employees)) break;
  CountEmployees(state, employees);
  // Employee by employee may cost at most three times the one set-based statement, at every size.
  state.counters["goal_max_ratio"] = 3.0;
}

// Makes the newest run one stopped after writing the results of the lower half of the codes, with
// every earlier run completed, so that the next run continues it.
void StopNewestAtHalf(const DemoDatabase& database) {
  const auto db = database.open();
  db->begin();
  db->execute("UPDATE BP_HILIQ SET EST_EJEC = 'T'");
  db->execute("UPDATE BP_HILIQ SET EST_EJEC = 'D' WHERE RMT_EJEC = (SELECT MAX(RMT_EJEC) FROM BP_HILIQ)");
  db->execute(
      "UPDATE BP_LIQIN SET RMT_EJEC = CASE WHEN COD_EMPL <= (SELECT AVG(COD_EMPL) FROM BP_LIQIN) THEN "
      "(SELECT MAX(RMT_EJEC) FROM BP_HILIQ) ELSE NULL END");
  db->commit();
}

// A run that continues one stopped at half: it reads what the stopped run liquidated, drops those
// employees from its list and liquidates the rest. Against the same set-based baseline as a
// whole run, and held to the same goal.
void ContinuedLiquidation(benchmark::State& state, const std::string& driver, int employees) {
  auto& database = DemoDatabase::Of(driver, employees);
  if (!RunOnce(state, database, employees)) return;  // a run to stop
  for (auto _ : state) {
    state.PauseTiming();
    StopNewestAtHalf(database);
    state.ResumeTiming();
    if (!RunOnce(state, database, employees)) break;
  }
  CountEmployees(state, employees / 2);
  state.counters["goal_max_ratio"] = 3.0;
}

void SetBased(benchmark::State& state, const std::string& driver, int employees) {
  auto& database = DemoDatabase::Of(driver, employees);
  for (auto _ : state) {
    const auto db = database.open();
    db->begin();
    const auto statement = db->prepare(liquidation_test::SetBasedLiquidation(false));
    statement->bind("COD_EMPR", dac::DataType::SmallInt, dac::Value::integer(server::kDemoCompany));
    statement->bind("FEC_INIC", dac::DataType::Date, dac::Value::date(RangeStart()));
    statement->bind("FEC_FINA", dac::DataType::Date, dac::Value::date(RangeEnd()));
    statement->bind("FEC_LIQU", dac::DataType::DateTime, dac::Value::timestamp(rtl::Now()));
    statement->bind("RMT_IPRO", dac::DataType::Integer, dac::Value::integer(1));
    statement->bind("COD_USUA", dac::DataType::String, dac::Value::text("demo"));
    while (statement->step() == dac::StepResult::Row) {
    }
    db->commit();
  }
  state.counters["employees_per_second"] = benchmark::Counter(
      static_cast<double>(employees) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void Register(const std::string& group, const std::string& driver, int employees,
              void (*subject)(benchmark::State&, const std::string&, int) = Liquidation) {
  // A run of 100,000 lasts seconds: one iteration per repetition is enough.
  const bool single = employees >= 100000;
  auto* baseline = benchmark::RegisterBenchmark(
      (group + "/baseline").c_str(), [=](benchmark::State& state) { SetBased(state, driver, employees); });
  auto* run = benchmark::RegisterBenchmark(
      (group + "/run").c_str(), [=](benchmark::State& state) { subject(state, driver, employees); });
  for (auto* b : {baseline, run}) {
    b->Unit(benchmark::kMillisecond)->UseRealTime();
    if (single) b->Iterations(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const int employees : {1000, 10000, 100000}) {
    Register("LiquidationSqlite" + std::to_string(employees), "SQLITE", employees);
    Register("LiquidationPg" + std::to_string(employees), "PG", employees);
  }
  Register("LiquidationSqlite100000Continued", "SQLITE", 100000, ContinuedLiquidation);
  Register("LiquidationPg100000Continued", "PG", 100000, ContinuedLiquidation);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
