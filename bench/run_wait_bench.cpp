// The UI thread's processor use while a run's worker thread works: the blocking wait on the
// message loop (until the thread's end wakes it) against the spinning loop the original ran
// (pump messages, test the finished flag, again with no pause). Reported as the share of one
// core each; "ratio" = blocking share / spinning share. Goal: the blocking wait under 5%.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

#include "platform/rtl/thread.h"
#include "platform/vcl/application.h"

namespace {

// The share does not depend on the length of the run (20 s and more in real use); 2 s keeps the
// benchmark short.
constexpr auto kWorkerRun = std::chrono::seconds(2);

// Stands in for the liquidation worker: works (here: sleeps) for a while, then wakes the UI
// thread as the module's worker does.
class Worker : public rtl::TThread {
 public:
  Worker() : TThread(true) {
    vcl::TApplication* application = vcl::Application();
    SetFinishHook([application] { application->Wake(); });
  }
  ~Worker() override { TerminateAndWait(); }

 protected:
  void Execute() override { std::this_thread::sleep_for(kWorkerRun); }
};

double ThreadCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

double gSpinningShare = 0;

template <class Wait>
double MeasureShare(benchmark::State& state, Wait wait) {
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    Worker worker;
    const double cpuStart = ThreadCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    worker.Start();
    wait(worker);
    cpu += ThreadCpuSeconds() - cpuStart;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  }
  const double share = wall > 0 ? cpu / wall : 0;
  state.counters["core_share"] = share;
  return share;
}

void Baseline(benchmark::State& state) {
  gSpinningShare = MeasureShare(state, [](Worker& worker) {
    while (!worker.Finished()) vcl::Application()->ProcessMessages();
  });
}

void Blocking(benchmark::State& state) {
  const double share = MeasureShare(
      state, [](Worker& worker) { vcl::Application()->WaitForWork([&] { return worker.Finished(); }); });
  state.counters["ratio"] = gSpinningShare > 0 ? share / gSpinningShare : 0;
  state.counters["goal_max_core_share"] = 0.05;
}

}  // namespace

// The baseline runs first: the blocking wait's ratio needs its share.
BENCHMARK(Baseline)->Name("RunWait/baseline")->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Blocking)->Name("RunWait/blocking")->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
