/*
 * Converts between calendar fields and a day count with a fraction for the time, and offers a
 * clock that can be replaced. Decoding first goes through a split into whole day and millisecond,
 * so the date and time decoders agree on rounding. Encoding checks its fields and joins date and
 * time with a sign that depends on the date. The current-time functions all draw on Now, which
 * asks the installed source or else the system.
 */
#include "platform/rtl/datetime.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/rtl/exceptions.h"

namespace rtl {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
constexpr std::int64_t kFirstDay = -693'593;     // 0001-01-01
constexpr std::int64_t kLastDay = 2'958'465;     // 9999-12-31
constexpr std::int64_t kEpochFromUnix = 25'569;  // 1970-01-01 is day 25569

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil calendar algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the end; January and February belong
  // to the year before.
  y -= m <= 2;
  // Rounds toward minus infinity, so the year within the 400-year era stays in 0..399 for negative
  // years too.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For 1970-01-01
  // the era is 4 and the day in it 135080: 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, using the same eras and March-based years.
void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days before dividing by 365, so the last day of a leap year
  // does not spill into the next.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  // Month 0 is March, so 0..9 map to March..December and 10, 11 to January and February, for which
  // the next line adds the year back.
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

// A value split into its calendar day and its millisecond of that day, rounded to the
// millisecond. The rounding may carry into the next calendar day, whatever the sign.
struct TimeStamp {
  // Stays false for NaN, infinities and magnitudes above 1e12; day and time are then zero.
  bool finite = false;
  std::int64_t day = 0;
  std::int64_t msOfDay = 0;
};

TimeStamp ToTimeStamp(TDateTime dt) {
  TimeStamp ts;
  // Far beyond the date range the fraction carries no time; also keeps the casts defined.
  if (!std::isfinite(dt) || std::fabs(dt) > 1e12) return ts;
  // Casts instead of trunc/llround: those are library calls on baseline x86-64 and this is
  // the hot path of every calendar operation. Both are exact in this range.
  ts.finite = true;
  ts.day = static_cast<std::int64_t>(dt);
  // The fraction is taken by magnitude: -1.25 gives day -1 and 21,600,000 ms, which is 06:00.
  const double ms = std::fabs(dt - static_cast<double>(ts.day)) * static_cast<double>(kMsPerDay);
  ts.msOfDay = static_cast<std::int64_t>(ms);
  if (ms - static_cast<double>(ts.msOfDay) >= 0.5) ++ts.msOfDay;
  // Rounding can reach a full day, which becomes midnight of the next one and keeps msOfDay below
  // kMsPerDay.
  if (ts.msOfDay >= kMsPerDay) {
    ts.msOfDay -= kMsPerDay;
    ++ts.day;
  }
  return ts;
}

bool InDateRange(const TimeStamp& ts) { return ts.finite && ts.day >= kFirstDay && ts.day <= kLastDay; }

// A day count plus an unsigned time of day, as the platform stores dates before the epoch.
TDateTime Compose(TDateTime date, TDateTime time) { return date >= 0 ? date + time : date - time; }

TDateTime SystemNow() {
  using namespace std::chrono;
  // Read once, so that the seconds and the milliseconds come from the same instant.
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  // The tm fields count years from 1900 and months from 0. A leap second can be reported as 60,
  // which EncodeTime would refuse, so it is held at 59.
  return EncodeDateTime(static_cast<Word>(local.tm_year + 1900), static_cast<Word>(local.tm_mon + 1),
                        static_cast<Word>(local.tm_mday), static_cast<Word>(local.tm_hour),
                        static_cast<Word>(local.tm_min), static_cast<Word>(std::min(local.tm_sec, 59)),
                        static_cast<Word>(ms < 0 ? 0 : ms));
}

// Null means the system clock. Atomic, so the source can be swapped while other threads read the
// time.
std::atomic<NowSource> nowSource{nullptr};

}  // namespace

bool IsLeapYear(Word y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

Word DaysInAMonth(Word y, Word m) {
  static constexpr Word kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Also keeps the table index below within 0..11.
  if (m < 1 || m > 12) return 0;
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

bool TryEncodeDate(Word y, Word m, Word d, TDateTime& out) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInAMonth(y, m)) return false;
  out = static_cast<TDateTime>(DaysFromCivil(y, m, d) + kEpochFromUnix);
  return true;
}

TDateTime EncodeDate(Word y, Word m, Word d) {
  TDateTime result = 0;
  if (!TryEncodeDate(y, m, d, result)) throw EConvertError(u"Invalid argument to date encode");
  return result;
}

// Year 0 cannot be a real result, so callers such as IncMonth test it to detect a value out of
// range.
void DecodeDate(TDateTime dt, Word& y, Word& m, Word& d) {
  const TimeStamp ts = ToTimeStamp(dt);
  if (!InDateRange(ts)) {
    y = m = d = 0;
    return;
  }
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  CivilFromDays(ts.day - kEpochFromUnix, year, month, day);
  y = static_cast<Word>(year);
  m = static_cast<Word>(month);
  d = static_cast<Word>(day);
}

bool TryEncodeTime(Word h, Word n, Word s, Word ms, TDateTime& out) {
  if (h > 23 || n > 59 || s > 59 || ms > 999) return false;
  // 06:30:15.250 becomes 23,415,250 ms; DecodeTime takes the same number apart again. The LL
  // constant makes the sum 64-bit.
  const std::int64_t total = ((h * 60LL + n) * 60 + s) * 1000 + ms;
  out = static_cast<TDateTime>(total) / static_cast<TDateTime>(kMsPerDay);
  return true;
}

TDateTime EncodeTime(Word h, Word n, Word s, Word ms) {
  TDateTime result = 0;
  if (!TryEncodeTime(h, n, s, ms, result)) throw EConvertError(u"Invalid argument to time encode");
  return result;
}

void DecodeTime(TDateTime dt, Word& h, Word& n, Word& s, Word& ms) {
  const std::int64_t total = ToTimeStamp(dt).msOfDay;
  ms = static_cast<Word>(total % 1000);
  s = static_cast<Word>(total / 1000 % 60);
  n = static_cast<Word>(total / 60'000 % 60);
  h = static_cast<Word>(total / 3'600'000);
}

TDateTime EncodeDateTime(Word y, Word m, Word d, Word h, Word n, Word s, Word ms) {
  return Compose(EncodeDate(y, m, d), EncodeTime(h, n, s, ms));
}

// The remainder of a negative number is negative in C++, hence the second modulo: day 0 gives 6
// and so 7, Saturday, and day -8 gives 5 and so 6, Friday.
int DayOfWeek(TDateTime dt) {
  const TimeStamp ts = ToTimeStamp(dt);
  if (!InDateRange(ts)) return 0;
  // Day 0 (1899-12-30) was a Saturday.
  return static_cast<int>(((ts.day + 6) % 7 + 7) % 7) + 1;
}

TDateTime DateOf(TDateTime dt) { return std::trunc(dt); }

TDateTime TimeOf(TDateTime dt) { return std::fabs(dt - std::trunc(dt)); }

TDateTime IncMonth(TDateTime dt, int months) {
  Word y = 0, m = 0, d = 0;
  // The time is cut off first; otherwise a value just before midnight could round into the next
  // day here while TimeOf still kept its late hour.
  DecodeDate(DateOf(dt), y, m, d);
  if (y == 0) throw EConvertError(u"Invalid argument to date encode");
  // Months counted from year 0: January 2024 plus one is 24289, which splits into year 2024 and
  // month 2, so the 31st becomes the 29th.
  const std::int64_t index = static_cast<std::int64_t>(y) * 12 + (m - 1) + months;
  // Rounds down for negative indexes, which keeps the month in 1..12. The range check must precede
  // the cast to Word, which could wrap a bad year into a valid one.
  const std::int64_t year = index >= 0 ? index / 12 : -((-index + 11) / 12);
  const auto month = static_cast<Word>(index - year * 12 + 1);
  if (year < 1 || year > 9999) throw EConvertError(u"Invalid argument to date encode");
  const auto newYear = static_cast<Word>(year);
  const Word day = std::min(d, DaysInAMonth(newYear, month));
  // TimeOf has no sign, so Compose applies the right one even when the step crosses day 0.
  return Compose(EncodeDate(newYear, month, day), TimeOf(dt));
}

TDateTime Now() {
  // Loaded once, so the pointer that is tested is the one that is called, even if another thread
  // replaces it meanwhile.
  const NowSource source = nowSource.load(std::memory_order_acquire);
  return source ? source() : SystemNow();
}

TDateTime Date() { return DateOf(Now()); }

TDateTime Time() { return TimeOf(Now()); }

Word CurrentYear() {
  Word y = 0, m = 0, d = 0;
  DecodeDate(Now(), y, m, d);
  return y;
}

// Swaps in one atomic step, so the returned source is exactly the one replaced and can be passed
// back to restore it.
NowSource SetNowSource(NowSource source) { return nowSource.exchange(source, std::memory_order_acq_rel); }

}  // namespace rtl
