// The server's resident memory over many runs: 40 `insignias run` of a 100,000-employee company
// through one insignias-server on PostgreSQL. The baseline is the first run, after which the
// server's RSS is taken; the subject the 39 others, and its "ratio" the RSS after the 40th over
// the RSS after the first. Goal: at most 1.5 (memory a run frees goes back, not kept per thread).
#include <benchmark/benchmark.h>

#include "bench/support/demo_company.h"
#include "soak/footprint.h"

namespace {

using bench_support::DemoCompany;
using bench_support::Protocol;

constexpr int kEmployees = 100000;
constexpr int kRuns = 40;

double gRssAfterFirst = 0;

double ServerRssMiB(const DemoCompany& company) {
  return static_cast<double>(soak::Measure(company.server_pid()).rssBytes) / (1024.0 * 1024.0);
}

void FirstRun(benchmark::State& state) {
  try {
    const auto& company = DemoCompany::Of(Protocol::Dcom, kEmployees);
    for (auto _ : state) company.Run();
    gRssAfterFirst = ServerRssMiB(company);
    state.counters["server_rss_mib"] = gRssAfterFirst;
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void LaterRuns(benchmark::State& state) {
  try {
    const auto& company = DemoCompany::Of(Protocol::Dcom, kEmployees);
    if (gRssAfterFirst <= 0) throw std::runtime_error("the first run was not measured");
    for (auto _ : state)
      for (int i = 1; i < kRuns; ++i) company.Run();
    const double last = ServerRssMiB(company);
    state.counters["server_rss_mib"] = last;
    state.counters["ratio"] = last / gRssAfterFirst;
    state.counters["goal_max_ratio"] = 1.5;
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string group = "ServerRss" + std::to_string(kEmployees);
  for (auto* b : {benchmark::RegisterBenchmark((group + "/baseline").c_str(), FirstRun),
                  benchmark::RegisterBenchmark((group + "/after_40_runs").c_str(), LaterRuns)})
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
