// Calls per second of the library's calendar hot paths against the same arithmetic done with
// std::chrono's civil calendar (year_month_day, sys_days) in the same run.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>

#include "library/UGnLibre.h"
#include "platform/rtl/datetime.h"

namespace {

using namespace std::chrono;
using rtl::TDateTime;

// Times five date calculations in pairs, one side calling TDtmGnLibre and the other doing
// comparable work on sys_days. Samples() builds one table of random periods on first use, and each
// benchmark walks it from index 0, wrapping after 1024 entries, so both sides of a pair meet the
// same inputs in the same order. The results go to DoNotOptimize, which keeps the compiler from
// dropping the work. Nothing here compares the two answers, so a change to one side's rules has to
// be matched by hand.
constexpr int kSamples = 1024;
// Day 0 of TDateTime (30/12/1899) as a chrono day.
constexpr sys_days kEpoch = sys_days{1899y / December / 30};

// Each date is held in both forms, so that converting between them stays out of the timed loops.
struct Sample {
  TDateTime from, to;       // the library's representation
  sys_days dayFrom, dayTo;  // the baseline's
  rtl::SmallInt amount;
};

// Dates spread over 2000..2030, periods of up to two years, amounts of -24..24.
const std::array<Sample, kSamples>& Samples() {
  static const auto samples = [] {
    std::array<Sample, kSamples> s{};
    std::srand(7);
    for (auto& x : s) {
      // Day 36526 is 01/01/2000. The end is 0 to 729 days later and gets its own random time, so
      // within a single day it can fall before the start.
      const int from = 36526 + std::rand() % 11000;
      const int to = from + std::rand() % 730;
      x.from = from + (std::rand() % 86400) / 86400.0;
      x.to = to + (std::rand() % 86400) / 86400.0;
      x.dayFrom = kEpoch + days{from};
      x.dayTo = kEpoch + days{to};
      x.amount = static_cast<rtl::SmallInt>(std::rand() % 49 - 24);
    }
    return s;
  }();
  return samples;
}

// 30/360 day count with the library's commercial adjustments, on the civil calendar.
int Commercial360(sys_days from, sys_days to) {
  year_month_day a{from}, b{to};
  auto y1 = int(a.year()), y2 = int(b.year());
  auto m1 = unsigned(a.month()), m2 = unsigned(b.month());
  auto d1 = unsigned(a.day()), d2 = unsigned(b.day());
  const auto endDay = [](int y, unsigned m, unsigned d) {
    // The last day of February counts as 30. Testing y % 4 alone finds the leap years from 1901 to
    // 2099, which covers the sampled dates.
    if (m == 2) return d == (y % 4 == 0 ? 29u : 28u) ? 30u : d;
    return d == 31 ? 30u : d;
  };
  // A start in February keeps its real day, while an end in February is adjusted. From 29/02/2024
  // to 31/03/2024 the days become 29 and 30, giving 30 + 1 + 1 = 32.
  if (m1 != 2) d1 = endDay(y1, m1, d1);
  d2 = endDay(y2, m2, d2);
  return 360 * (y2 - y1) + 30 * (int(m2) - int(m1)) + (int(d2) - int(d1)) + 1;
}

// Moves by whole months and cuts the day to the length of the target month: 31/01/2024 plus 1
// gives 29/02/2024. Without the cut, converting February 31 to sys_days would run on into March.
// Negative amounts carry back across years in the same way.
sys_days AddMonthsClamped(sys_days day, int months) {
  const year_month_day ymd{day};
  const year_month ym = year_month{ymd.year(), ymd.month()} + std::chrono::months{months};
  const auto last = (ym.year() / ym.month() / std::chrono::last).day();
  return sys_days{ym.year() / ym.month() / std::min(ymd.day(), last)};
}

std::u16string ElapsedText(sys_days fromDay, sys_days toDay, double fromFraction, double toFraction) {
  // Day 10 at 0.75 to day 12 at 0.25 gives 2 - 0.5 = 1.5 days, written as "1D:12H:0M:0S.".
  // Milliseconds left after the seconds are dropped.
  const auto span =
      duration<long double, days::period>((toDay - fromDay).count() + (toFraction - fromFraction));
  auto rest = duration_cast<milliseconds>(span);
  const auto d = duration_cast<days>(rest);
  rest -= d;
  const auto h = duration_cast<hours>(rest);
  rest -= h;
  const auto m = duration_cast<minutes>(rest);
  rest -= m;
  const auto s = duration_cast<seconds>(rest);
  std::u16string text;
  text.reserve(24);
  // The casts to long give the four tuples one type, which the braced list needs.
  for (auto [v, unit, end] :
       {std::tuple{d.count(), u'D', u':'}, std::tuple{long(h.count()), u'H', u':'},
        std::tuple{long(m.count()), u'M', u':'}, std::tuple{long(s.count()), u'S', u'.'}}) {
    const std::string digits = std::to_string(v);
    text.append(digits.begin(), digits.end());
    text += unit;
    text += end;
  }
  return text;
}

void DiasEntreA_baseline(benchmark::State& state) {
  const auto& s = Samples();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& x = s[i++ % kSamples];
    // Both end days count, so a period within one day gives 1.
    benchmark::DoNotOptimize(std::abs((x.dayTo - x.dayFrom).count()) + 1);
  }
}

void DiasEntreA_Subject(benchmark::State& state) {
  const auto& s = Samples();
  const TDtmGnLibre lib;
  // Built before the loop so that making the string is not timed.
  const rtl::String actual = u"A";
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& x = s[i++ % kSamples];
    benchmark::DoNotOptimize(lib.DiasEntre(x.from, x.to, actual));
  }
}

void DiasEntreC_baseline(benchmark::State& state) {
  const auto& s = Samples();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& x = s[i++ % kSamples];
    benchmark::DoNotOptimize(Commercial360(x.dayFrom, x.dayTo));
  }
}

void DiasEntreC_Subject(benchmark::State& state) {
  const auto& s = Samples();
  const TDtmGnLibre lib;
  const rtl::String commercial = u"C";
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& x = s[i++ % kSamples];
    benchmark::DoNotOptimize(lib.DiasEntre(x.from, x.to, commercial));
  }
}

void SumaAFechaM_baseline(benchmark::State& state) {
  const auto& s = Samples();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& x = s[i++ % kSamples];
    benchmark::DoNotOptimize(AddMonthsClamped(x.dayFrom, x.amount));
  }
}

void SumaAFechaM_Subject(benchmark::State& state) {
  const auto& s = Samples();
  const TDtmGnLibre lib;
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& x = s[i++ % kSamples];
    benchmark::DoNotOptimize(lib.SumaAFecha(x.amount, u'M', x.from, false));
  }
}

void SumaAFechaD_baseline(benchmark::State& state) {
  const auto& s = Samples();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& x = s[i++ % kSamples];
    benchmark::DoNotOptimize(x.dayFrom + days{x.amount});
  }
}

void SumaAFechaD_Subject(benchmark::State& state) {
  const auto& s = Samples();
  const TDtmGnLibre lib;
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& x = s[i++ % kSamples];
    benchmark::DoNotOptimize(lib.SumaAFecha(x.amount, u'D', x.from, false));
  }
}

void TimeEllapsed_baseline(benchmark::State& state) {
  const auto& s = Samples();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& x = s[i++ % kSamples];
    // Subtracting the whole days leaves the time of day: 36526.25 - 36526 = 0.25. This small step
    // is part of the baseline's time.
    const double fromFraction = x.from - (x.dayFrom - kEpoch).count();
    const double toFraction = x.to - (x.dayTo - kEpoch).count();
    benchmark::DoNotOptimize(ElapsedText(x.dayFrom, x.dayTo, fromFraction, toFraction));
  }
}

void TimeEllapsed_Subject(benchmark::State& state) {
  const auto& s = Samples();
  const TDtmGnLibre lib;
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& x = s[i++ % kSamples];
    benchmark::DoNotOptimize(lib.TimeEllapsed(x.from, x.to));
  }
}

}  // namespace

// The part before the slash pairs the two sides of a calculation in the report.
BENCHMARK(DiasEntreA_baseline)->Name("DiasEntreA/baseline");
BENCHMARK(DiasEntreA_Subject)->Name("DiasEntreA/Subject");
BENCHMARK(DiasEntreC_baseline)->Name("DiasEntreC/baseline");
BENCHMARK(DiasEntreC_Subject)->Name("DiasEntreC/Subject");
BENCHMARK(SumaAFechaM_baseline)->Name("SumaAFechaM/baseline");
BENCHMARK(SumaAFechaM_Subject)->Name("SumaAFechaM/Subject");
BENCHMARK(SumaAFechaD_baseline)->Name("SumaAFechaD/baseline");
BENCHMARK(SumaAFechaD_Subject)->Name("SumaAFechaD/Subject");
BENCHMARK(TimeEllapsed_baseline)->Name("TimeEllapsed/baseline");
BENCHMARK(TimeEllapsed_Subject)->Name("TimeEllapsed/Subject");

BENCHMARK_MAIN();
