// Calls per second of FormatFloat on the suite's usual patterns against snprintf of the same
// values with the nearest printf format, measured in the same run.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/rtl/format_float.h"

namespace {

constexpr int kSamples = 1024;

struct Pattern {
  const char16_t* pattern;
  const char* printf;
};

// "#,##0.00" has no printf twin in the C locale; "%.2f" does the same digit work.
constexpr std::array<Pattern, 3> kPatterns{
    {{u"0.00", "%.2f"}, {u"#,##0.00", "%.2f"}, {u"0.###E+00", "%.3E"}}};

// Amounts of 0.01 .. 10,000,000.00, some negative.
const std::array<double, kSamples>& Values() {
  static const auto values = [] {
    std::array<double, kSamples> v{};
    std::srand(11);
    for (auto& x : v) x = (std::rand() % 1000000000) / 100.0 * (std::rand() % 5 == 0 ? -1 : 1);
    return v;
  }();
  return values;
}

void Baseline(benchmark::State& state) {
  const auto& values = Values();
  char buffer[64];
  size_t i = 0;
  for (auto _ : state) {
    const char* format = kPatterns[i % kPatterns.size()].printf;
    const int n = std::snprintf(buffer, sizeof buffer, format, values[i++ % kSamples]);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buffer);
  }
  state.SetItemsProcessed(state.iterations());
}

void Subject(benchmark::State& state) {
  const auto& values = Values();
  const rtl::TFormatSettings fs;
  size_t i = 0;
  for (auto _ : state) {
    const char16_t* pattern = kPatterns[i % kPatterns.size()].pattern;
    rtl::String text = rtl::FormatFloat(pattern, values[i++ % kSamples], fs);
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

// Each call takes the next pattern in turn, so one figure covers all three.
BENCHMARK(Baseline)->Name("FormatFloat/baseline");
BENCHMARK(Subject)->Name("FormatFloat/Subject");

BENCHMARK_MAIN();
