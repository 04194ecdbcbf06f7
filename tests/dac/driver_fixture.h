#pragma once
// Suites that run the same cases on both drivers: each test gets a fresh database (a new
// SQLite file, or a new database on the process's PostgreSQL cluster) and a connection to it.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/dac/open.h"
#include "support/pg_cluster.h"
#include "support/sqlite_temp_file.h"

namespace dac {
// Readable values in gtest failure messages.
inline void PrintTo(const Value& v, std::ostream* os) { *os << v.debug_string(); }
}  // namespace dac

class DriverTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (is_pg()) {
      pg_.emplace();
    } else {
      sqlite_.emplace();
    }
    db_ = open();
  }

  bool is_pg() const { return GetParam() == "PG"; }
  dac::ConnectionParams params() const { return is_pg() ? pg_->params() : sqlite_->params(); }
  // Another connection to the same database.
  std::unique_ptr<dac::Connection> open() const { return dac::Open(GetParam(), params()); }

  // Runs a query expected to give one row and returns its first column.
  dac::Value scalar(const std::string& sql) {
    auto st = db_->prepare(sql);
    EXPECT_EQ(st->step(), dac::StepResult::Row) << sql;
    return st->value(0);
  }
  std::int64_t count(const std::string& table) {
    auto v = scalar("SELECT COUNT(*) FROM " + table);
    return v.as_integer();
  }

  std::optional<test_support::PgDatabase> pg_;
  std::optional<test_support::SqliteTempFile> sqlite_;
  std::unique_ptr<dac::Connection> db_;
};

inline std::string DriverName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

#define INSTANTIATE_ON_BOTH_DRIVERS(Suite) \
  INSTANTIATE_TEST_SUITE_P(Drivers, Suite, ::testing::Values("SQLITE", "PG"), DriverName)
