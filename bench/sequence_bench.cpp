// Record numbers from GenerarRMT per second: one caller as the baseline, against eight callers
// at once on the same company and table (threads, each with its own library and connection),
// on SQLite and on a throwaway PostgreSQL cluster. Every run hands out the same 800 numbers.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "library/UGnLibre.h"
#include "platform/dac/open.h"
#include "platform/rtl/utf.h"
#include "schema/schema.h"
#include "support/pg_cluster.h"
#include "support/sqlite_temp_file.h"

namespace {

constexpr int kNumbers = 800;

// A fresh database with the general tables.
class Database {
 public:
  explicit Database(const std::string& driver) : driver_(driver) {
    if (driver == "PG")
      pg_.emplace();
    else
      sqlite_.emplace();
    schema::Create(*dac::Open(driver, params()), "general");
  }
  dac::ConnectionParams params() const { return pg_ ? pg_->params() : sqlite_->params(); }

  // A library whose own connection points here, connected (the connect is not measured).
  std::unique_ptr<TDtmGnLibre> Library() const {
    auto lib = std::make_unique<TDtmGnLibre>();
    lib->DBGnLibre->SetDriverName(rtl::FromUtf8(driver_));
    for (const auto& [name, value] : params())
      lib->DBGnLibre->Params().Add(rtl::FromUtf8(name + "=" + value));
    if (!pg_) lib->DBGnLibre->Params().Add(u"BusyTimeout=120000");
    lib->DBGnLibre->Open();
    return lib;
  }

 private:
  std::string driver_;
  std::optional<test_support::PgDatabase> pg_;
  std::optional<test_support::SqliteTempFile> sqlite_;
};

const ole::Variant& Request() {
  static const ole::Variant request =
      ole::VarArrayOf({ole::Variant(rtl::SmallInt{1}), ole::Variant(u"GN_DLOGF"), ole::Variant(u"RMT_FLAG")});
  return request;
}

void Take(TDtmGnLibre& lib, int count) {
  for (int i = 0; i < count; ++i) benchmark::DoNotOptimize(lib.GenerarRMT(Request()));
}

// The benchmark's thread is the first caller, so the framework sizes the runs by a caller's own
// time; the rate is counted on the wall clock.
void HandOut(benchmark::State& state, const std::string& driver, int callers) {
  const Database database(driver);
  std::vector<std::unique_ptr<TDtmGnLibre>> libraries;
  for (int i = 0; i < callers; ++i) libraries.push_back(database.Library());
  const int share = kNumbers / callers;
  std::atomic<bool> failed = false;
  std::chrono::steady_clock::duration wall{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> others;
    for (std::size_t i = 1; i < libraries.size(); ++i) {
      others.emplace_back([&lib = *libraries[i], &failed, share] {
        try {
          Take(lib, share);
        } catch (const std::exception&) {
          failed = true;
        }
      });
    }
    try {
      Take(*libraries[0], share);
    } catch (const std::exception&) {
      failed = true;
    }
    for (auto& thread : others) thread.join();
    wall += std::chrono::steady_clock::now() - start;
    if (failed) {
      state.SkipWithError("GenerarRMT failed");
      break;
    }
  }
  const double seconds = std::chrono::duration<double>(wall).count();
  state.counters["numbers_per_second"] =
      seconds > 0 ? static_cast<double>(kNumbers) * static_cast<double>(state.iterations()) / seconds : 0;
}

// Plain names, so the report pairs "<Group>/eight_callers" with "<Group>/baseline".
void Register(const char* name, const std::string& driver, int callers) {
  benchmark::RegisterBenchmark(name, [driver, callers](benchmark::State& state) {
    HandOut(state, driver, callers);
  })->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  Register("SequenceSqlite/baseline", "SQLITE", 1);
  Register("SequenceSqlite/eight_callers", "SQLITE", 8);
  Register("SequencePg/baseline", "PG", 1);
  Register("SequencePg/eight_callers", "PG", 8);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
