#pragma once
// A demo company of one size for the whole-run benchmarks: its database (an SQLite file run
// LOCAL, or a throwaway PostgreSQL database behind insignias-server run DCOM), the demo user's
// password in a file, and `insignias run` against it for the month of the demo's awards.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "bench/support/program_run.h"
#include "platform/dac/connection.h"
#include "platform/rtl/types.h"
#include "run/server_process.h"
#include "support/pg_cluster.h"
#include "support/sqlite_temp_file.h"

namespace bench_support {

enum class Protocol { Local, Dcom };

class DemoCompany {
 public:
  DemoCompany(Protocol protocol, int employees);
  ~DemoCompany();
  DemoCompany(const DemoCompany&) = delete;
  DemoCompany& operator=(const DemoCompany&) = delete;

  // Made on first use, kept for the rest of the process.
  static DemoCompany& Of(Protocol protocol, int employees);

  int employees() const noexcept { return employees_; }
  std::unique_ptr<dac::Connection> open() const;
  // The insignias-server process of a DCOM company; -1 for LOCAL.
  int server_pid() const noexcept { return server_ ? server_->pid() : -1; }

  // One `insignias run` of the month. Raises std::runtime_error unless it ran through (status 1:
  // the demo's faulty employees are logged).
  ProgramEnd Run() const;

  // The process date of the runs and the range it gives (its month).
  static rtl::TDateTime ProcessDate();
  static rtl::TDateTime RangeEnd();

 private:
  Protocol protocol_;
  int employees_;
  std::filesystem::path folder_;
  std::optional<test_support::SqliteTempFile> sqlite_;
  std::optional<test_support::PgDatabase> pg_;
  std::optional<run_test::ServerProcess> server_;
};

}  // namespace bench_support
