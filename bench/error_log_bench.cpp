// Writing 10,000 error entries with GrabarLog: the direct log (a count and an insert or append
// per entry, all in one row) as the baseline, against the cached log (one row per entry,
// written 50 at a time), on SQLite and on a throwaway PostgreSQL cluster.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "framework/SDatabase.h"
#include "library/UGnLibre.h"
#include "platform/dac/open.h"
#include "platform/rtl/utf.h"
#include "schema/schema.h"
#include "support/pg_cluster.h"
#include "support/sqlite_temp_file.h"

namespace {

constexpr int kEntries = 10000;
const std::u16string kMessage = u"Empleado sin cuenta bancaria asignada";

// A fresh database with the general tables and the program in the master.
class Database {
 public:
  explicit Database(const std::string& driver) : driver_(driver) {
    if (driver == "PG")
      pg_.emplace();
    else
      sqlite_.emplace();
    const auto params = driver == "PG" ? pg_->params() : sqlite_->params();
    auto db = dac::Open(driver, params);
    schema::Create(*db, "general");
    db->execute("INSERT INTO GN_PROGR (COD_PROG, NOM_PROG) VALUES ('ZInsCalc', 'Liquidacion Insignias')");
    connection_.SetDriverName(rtl::FromUtf8(driver));
    for (const auto& [name, value] : params) connection_.Params().Add(rtl::FromUtf8(name + "=" + value));
  }
  framework::SDatabase* connection() { return &connection_; }

 private:
  std::string driver_;
  std::optional<test_support::PgDatabase> pg_;
  std::optional<test_support::SqliteTempFile> sqlite_;
  framework::SDatabase connection_;
};

void WriteEntries(benchmark::State& state, const std::string& driver, bool cached) {
  Database database(driver);
  TDtmGnLibre lib;
  rtl::Integer log = 0;
  std::chrono::steady_clock::duration writing{};
  for (auto _ : state) {
    state.PauseTiming();
    ++log;  // a new log each time, so every run starts with no row
    if (cached)
      lib.InicLogCache(u"ZInsCalc", 1, log, database.connection(), u"demo", 45292, u"", 0);
    else
      lib.InicLog(u"ZInsCalc", 1, log, database.connection(), u"demo", 45292, u"", 0);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kEntries; ++i) lib.GrabarLog(ole::Variant(rtl::Integer(i)), kMessage);
    if (cached) lib.AplicarLogCache();
    writing += std::chrono::steady_clock::now() - start;
  }
  // Against the wall clock: the time goes to the database, not to this process's CPU.
  const double seconds = std::chrono::duration<double>(writing).count();
  state.counters["entries_per_second"] =
      static_cast<double>(kEntries) * static_cast<double>(state.iterations()) / seconds;
}

// Plain names, so the report pairs "<Group>/cached" with "<Group>/baseline"; one run of 10,000
// entries already lasts well over the minimum time.
void Register(const char* name, const std::string& driver, bool cached) {
  benchmark::RegisterBenchmark(name, [driver, cached](benchmark::State& state) {
    WriteEntries(state, driver, cached);
  })->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  Register("ErrorLogSqlite/baseline", "SQLITE", false);
  Register("ErrorLogSqlite/cached", "SQLITE", true);
  Register("ErrorLogPg/baseline", "PG", false);
  Register("ErrorLogPg/cached", "PG", true);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
