// A whole liquidation as the user waits for it: `insignias run` as its own process, LOCAL on an
// SQLite demo company and DCOM through insignias-server on PostgreSQL, against the database work
// its flow needs done in this process (bench/support/flow_baseline.h). Before the first timing
// of a size, one run and one baseline are compared row by row. The peak resident memory of the
// run's process and, DCOM, the server's are reported in MiB.
// Names pair "<Group>/run" with "<Group>/baseline". The larger companies take long to make:
// choose groups with --benchmark_filter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>

#include "bench/support/demo_company.h"
#include "bench/support/flow_baseline.h"

namespace {

using bench_support::DemoCompany;
using bench_support::Protocol;

// The baseline is checked once per company, whichever of the pair runs first.
DemoCompany& CheckedCompany(Protocol protocol, int employees) {
  auto& company = DemoCompany::Of(protocol, employees);
  static std::map<const DemoCompany*, bool> checked;
  if (!checked[&company]) {
    bench_support::CheckBaselineWritesWhatARunWrites(company);
    checked[&company] = true;
  }
  return company;
}

double MiB(double kib) { return kib / 1024.0; }

// Goals of one size: on the time ratio, and (for the largest company) on peak memory.
struct Goals {
  double max_ratio = 0;     // 0: none
  double max_peak_mib = 0;  // of the run's process and of the server; 0: none
};

void Run(benchmark::State& state, Protocol protocol, int employees, Goals goals) {
  try {
    const auto& company = CheckedCompany(protocol, employees);
    long peak = 0;
    for (auto _ : state) peak = std::max(peak, company.Run().peak_rss_kib);
    state.counters["client_peak_rss_mib"] = MiB(static_cast<double>(peak));
    if (company.server_pid() > 0)
      state.counters["server_peak_rss_mib"] =
          MiB(static_cast<double>(bench_support::PeakRssKiB(company.server_pid())));
    if (goals.max_ratio > 0) state.counters["goal_max_ratio"] = goals.max_ratio;
    if (goals.max_peak_mib > 0) {
      state.counters["goal_max_client_peak_rss_mib"] = goals.max_peak_mib;
      if (company.server_pid() > 0) state.counters["goal_max_server_peak_rss_mib"] = goals.max_peak_mib;
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void Baseline(benchmark::State& state, Protocol protocol, int employees) {
  try {
    const auto& company = CheckedCompany(protocol, employees);
    for (auto _ : state) {
      const auto db = company.open();
      bench_support::RunFlowBaseline(*db);
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void Register(const std::string& group, Protocol protocol, int employees, Goals goals) {
  auto* baseline = benchmark::RegisterBenchmark(
      (group + "/baseline").c_str(), [=](benchmark::State& state) { Baseline(state, protocol, employees); });
  auto* run = benchmark::RegisterBenchmark(
      (group + "/run").c_str(), [=](benchmark::State& state) { Run(state, protocol, employees, goals); });
  for (auto* b : {baseline, run}) b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}

}  // namespace

int main(int argc, char** argv) {
  // Fixed costs (two logins, starting the program) weigh on a small company: 3x there, 1.2x on
  // the large ones. A company of two million must fit in 1 GiB on each side.
  const std::pair<int, Goals> sizes[] = {
      {10000, {3.0, 0}}, {100000, {1.2, 0}}, {1000000, {1.2, 0}}, {2000000, {0, 1024}}};
  for (const auto& [employees, goals] : sizes) {
    Register("RunLocalSqlite" + std::to_string(employees), Protocol::Local, employees, goals);
    Register("RunDcomPg" + std::to_string(employees), Protocol::Dcom, employees, goals);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
