#pragma once
// Liquidation suites run every case on both databases: each test gets a fresh database (a new
// SQLite file, or a new database on the process's PostgreSQL cluster) with the whole schema,
// and calls the liquidation the way the server object does, on a connection of its own.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dac/connection.h"
#include "platform/ole/variant.h"
#include "server/liquidation_api.h"
#include "support/pg_cluster.h"
#include "support/sqlite_temp_file.h"

namespace liquidation_test {

// What a call of RunLiquidation answered.
struct RunAnswer {
  int status = -1;
  ole::Variant output;
  rtl::String error;
  // output as [total, processed, errors]
  std::vector<rtl::Integer> counters() const;
};

// A sink that records the steps and can ask the run to stop.
class RecordingSink : public server::ProgressSink {
 public:
  const server::RunDatabase* Database() const noexcept override { return database; }
  void Registry(const server::ProgressStep& step) noexcept override;
  // True from the (stop_after_ + 1)-th question on: a run asks once before each employee.
  bool StopRequested() const noexcept override { return stop_after_ >= 0 && ++questions_ > stop_after_; }

  const server::RunDatabase* database = nullptr;  // the fixture's run() fills it in when null
  int stop_after_ = -1;  // questions answered "go on" before the stop; -1 never stops
  int steps_ = 0;
  mutable int questions_ = 0;
  std::function<void(const server::ProgressStep&)> on_step;
};

class LiquidationTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override;
  // False for a suite that makes the schema itself.
  virtual bool with_schema() const { return true; }

  bool is_pg() const { return GetParam() == "PG"; }
  // Another connection to the same database.
  std::unique_ptr<dac::Connection> open() const;

  // Runs one statement of the test's own (fixture rows, triggers).
  void exec(const std::string& sql);
  // Every row of the query, each as its values joined by '|': numbers in their shortest form
  // (60, 52.5), null as "null", dates as yyyy-mm-dd, text as it is.
  std::vector<std::string> rows(const std::string& sql);
  static std::vector<std::string> rows(dac::Connection& db, const std::string& sql);
  // The single value of a query, rendered like rows().
  std::string scalar(const std::string& sql);

  // The small hand-computed fixture: companies 1 and 2, four insignias (the fourth worth no
  // points), five employees of company 1 (103 inactive) and one of company 2, their awards in
  // the first half of 2024, and the scores of goal 5 of 2024 in two periods.
  void load_fixture();

  // A run of company 1, session 77, user "tester" over the range, with the form's employee
  // statement; `period_position` -1 is the evaluation option off.
  server::RunInput input(rtl::TDateTime start, rtl::TDateTime end, rtl::Integer period_position = -1) const;
  // The record Procesar receives for `run`.
  static ole::Variant record(const server::RunInput& run);
  server::SessionInfo who() const;

  // RunLiquidation on a fresh connection, as the server object calls it: the sink tells the run
  // its database (a RecordingSink given none is told the test's).
  RunAnswer run(const server::RunInput& input);
  RunAnswer run(const server::RunInput& input, server::ProgressSink& sink);
  // Where the test's database is, as the server object tells a run.
  server::RunDatabase where() const;

  std::optional<test_support::PgDatabase> pg_;
  std::optional<test_support::SqliteTempFile> sqlite_;
  std::unique_ptr<dac::Connection> db_;
};

// The form's employee statement (QryQbe).
extern const char16_t* const kEmployeeStatement;

rtl::TDateTime Day(int year, int month, int day);

std::string DatabaseName(const ::testing::TestParamInfo<std::string>& info);

#define INSTANTIATE_ON_BOTH_DATABASES(Suite)                                    \
  INSTANTIATE_TEST_SUITE_P(Databases, Suite, ::testing::Values("SQLITE", "PG"), \
                           liquidation_test::DatabaseName)

}  // namespace liquidation_test
