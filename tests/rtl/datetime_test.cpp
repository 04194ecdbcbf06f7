/*
 * Checks the date arithmetic on TDateTime, a double that counts days from 30 December 1899 with
 * the time of day as its fraction. Small helpers turn the output parameters of the Decode
 * functions into structs, and ExpectConvertError checks both the type and the message of a
 * failure. The tests go from encoding and decoding, with rounding to the millisecond and values
 * before the epoch, to calendar helpers and month steps. The last ones cover the clock, which a
 * FixedClock replaces while it lives.
 */
#include "platform/rtl/datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

#include "platform/rtl/exceptions.h"
#include "rtl/fixed_clock.h"

namespace rtl {
namespace {

// One millisecond as a fraction of a day, used to place values just beside a rounding edge.
constexpr double kMs = 1.0 / 86'400'000;

struct Ymd {
  Word y, m, d;
};

// The struct starts zeroed, so the values compared are never indeterminate, whatever DecodeDate
// writes.
Ymd Decoded(TDateTime dt) {
  Ymd r{};
  DecodeDate(dt, r.y, r.m, r.d);
  return r;
}

struct Hnsz {
  Word h, n, s, ms;
};

Hnsz DecodedTime(TDateTime dt) {
  Hnsz r{};
  DecodeTime(dt, r.h, r.n, r.s, r.ms);
  return r;
}

// The lambda holds the call so that it runs inside the try. An exception of another type is not
// caught here and fails the test through gtest.
void ExpectConvertError(auto&& call, const char16_t* message) {
  try {
    call();
    ADD_FAILURE() << "no EConvertError";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), message);
  }
}

// The serials pin the epoch at 0 and the range from -693593 to 2958465. 1 January 1900 is 2, and
// 59 days later comes 1 March with 61, because 1900 has no 29 February. Each row is also decoded
// back.
TEST(EncodeDate, KnownSerials) {
  struct Case {
    Word y, m, d;
    TDateTime serial;
  } cases[] = {
      {1899, 12, 30, 0},   {1900, 1, 1, 2},         {1996, 1, 1, 35065},  {2000, 1, 1, 36526},
      {2024, 1, 1, 45292}, {2024, 3, 5, 45356},     {2024, 2, 29, 45351}, {1899, 12, 29, -1},
      {1, 1, 1, -693593},  {9999, 12, 31, 2958465}, {1900, 3, 1, 61},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    const Ymd back = Decoded(c.serial);
    EXPECT_EQ(back.y, c.y);
    EXPECT_EQ(back.m, c.m);
    EXPECT_EQ(back.d, c.d);
  }
}

// 1900 and 2100 are divisible by 100 but not by 400, so they have no 29 February. The Try form
// must return false and leave the output alone, while EncodeDate raises for the same parts.
TEST(EncodeDate, RejectsImpossibleDates) {
  const Ymd bad[] = {{2023, 2, 29}, {1900, 2, 29}, {2100, 2, 29}, {2024, 4, 31}, {2024, 1, 0},
                     {2024, 0, 1},  {2024, 13, 1}, {0, 1, 1},     {10000, 1, 1}, {2024, 1, 32}};
  for (const auto& c : bad) {
    TDateTime out = 123;
    EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, out)) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(out, 123) << "untouched on failure";
    ExpectConvertError([&] { EncodeDate(c.y, c.m, c.d); }, u"Invalid argument to date encode");
  }
}

// Every day of the range decodes to a valid date that encodes back to itself, one day after
// the previous one: catches off-by-one errors at month, leap-year and century boundaries.
TEST(DecodeDate, RoundTripsEveryDayOfTheRange) {
  // The walk starts from 1 January of year 1 as the previous day, so the loop begins one serial
  // later and ends on 31 December 9999.
  Ymd previous = Decoded(-693593);
  for (int serial = -693592; serial <= 2958465; ++serial) {
    const Ymd cur = Decoded(serial);
    TDateTime back = 0;
    // ASSERT stops at the first bad day; with more than three million steps, EXPECT could flood
    // the output.
    ASSERT_TRUE(TryEncodeDate(cur.y, cur.m, cur.d, back)) << serial;
    ASSERT_EQ(back, serial);
    const bool nextDay = cur.y == previous.y && cur.m == previous.m && cur.d == previous.d + 1;
    // A new month must start on day 1, right after the last day DaysInAMonth gives for the old
    // one, and the year may change only from December to January.
    const bool nextMonth = cur.d == 1 && previous.d == DaysInAMonth(previous.y, previous.m) &&
                           ((cur.y == previous.y && cur.m == previous.m + 1) ||
                            (cur.y == previous.y + 1 && cur.m == 1 && previous.m == 12));
    ASSERT_TRUE(nextDay || nextMonth) << serial;
    previous = cur;
  }
}

// The whole part gives the day and the size of the fraction gives the time, so -1.25 is 06:00 on
// the 29th, not 18:00 on the 28th. For the same reason -0.5 and 0.5 are both noon on 30 December
// 1899.
TEST(DecodeDate, NegativeValuesReadTheFractionByMagnitude) {
  struct Case {
    TDateTime value;
    Ymd date;
    Hnsz time;
  } cases[] = {
      {-1.25, {1899, 12, 29}, {6, 0, 0, 0}},  {2.75, {1900, 1, 1}, {18, 0, 0, 0}},
      {-0.5, {1899, 12, 30}, {12, 0, 0, 0}},  {0.5, {1899, 12, 30}, {12, 0, 0, 0}},
      {-2.75, {1899, 12, 28}, {18, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const Ymd d = Decoded(c.value);
    const Hnsz t = DecodedTime(c.value);
    EXPECT_EQ(d.y, c.date.y) << c.value;
    EXPECT_EQ(d.m, c.date.m) << c.value;
    EXPECT_EQ(d.d, c.date.d) << c.value;
    EXPECT_EQ(t.h, c.time.h) << c.value;
    EXPECT_EQ(t.n, 0) << c.value;
  }
}

// The first two values lie one day past each end of the range. The parts cannot be negative, so a
// sum of 0 proves each of them 0.
TEST(DecodeDate, OutOfRangeAndNonFiniteValuesGiveZeros) {
  const TDateTime values[] = {2958466.0,
                              -693594.0,
                              1e300,
                              -1e300,
                              std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()};
  for (const TDateTime v : values) {
    const Ymd d = Decoded(v);
    EXPECT_EQ(d.y + d.m + d.d, 0) << v;
    EXPECT_EQ(DayOfWeek(v), 0) << v;
  }
  const Hnsz t = DecodedTime(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(t.h + t.n + t.s + t.ms, 0);
}

// Halves and quarters of a day are exact in binary and can be compared with EXPECT_EQ; the other
// times need a tolerance.
TEST(EncodeTime, FractionOfADay) {
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(EncodeTime(18, 0, 0, 0), 0.75);
  EXPECT_EQ(EncodeTime(0, 0, 0, 0), 0);
  EXPECT_NEAR(EncodeTime(14, 7, 9, 45), 0.5882991, 1e-7);
  EXPECT_NEAR(EncodeTime(23, 59, 59, 999), 1 - kMs, 1e-12);
}

// Each of the first four rows breaks one limit by one, with the other parts at 0.
TEST(EncodeTime, RejectsOutOfRangeParts) {
  const Hnsz bad[] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {65535, 0, 0, 0}};
  for (const auto& c : bad) {
    TDateTime out = 7;
    EXPECT_FALSE(TryEncodeTime(c.h, c.n, c.s, c.ms, out));
    EXPECT_EQ(out, 7);
    ExpectConvertError([&] { EncodeTime(c.h, c.n, c.s, c.ms); }, u"Invalid argument to time encode");
  }
}

TEST(DecodeTime, ReferenceInstantAndMillisecondRounding) {
  const TDateTime dt = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
  // 14:07:09.045 is 50829.045 seconds, and divided by 86400 that is about 0.588299.
  EXPECT_NEAR(dt, 45356.588299, 1e-6);
  Hnsz t = DecodedTime(dt);
  EXPECT_EQ(t.h, 14);
  EXPECT_EQ(t.n, 7);
  EXPECT_EQ(t.s, 9);
  EXPECT_EQ(t.ms, 45);

  // 14:07:09.0449996 rounds to .045, not down to .044.
  t = DecodedTime(45356 + EncodeTime(14, 7, 9, 44) + 0.9996 * kMs);
  EXPECT_EQ(t.ms, 45);

  // 23:59:59.9996 rounds up into the next day, and the date follows.
  const TDateTime lateNight = 45356 + 1 - 0.4 * kMs;
  t = DecodedTime(lateNight);
  EXPECT_EQ(t.h + t.n + t.s + t.ms, 0);
  EXPECT_EQ(Decoded(lateNight).d, 6);
  // Serial 45356 is a Tuesday, day 3. The answer 4 shows that DayOfWeek applies the same rounding
  // into the next day as DecodeDate.
  EXPECT_EQ(DayOfWeek(lateNight), 4);
}

// Before the epoch the day moves toward the epoch when the time rounds up to midnight: the last
// instant of 1899-12-29 is followed by 1899-12-30, not by 1899-12-28.
TEST(DecodeTime, RoundingCarryBeforeTheEpochGoesToTheNextCalendarDay) {
  // The whole part is -1 and the fraction is 0.4 ms short of a full day. It rounds up to 24:00, so
  // the carry must add one to the day and give 0; moving away from zero would give -2.
  const TDateTime lastInstantOf29th = -1 - (1 - 0.4 * kMs);
  const Ymd d = Decoded(lastInstantOf29th);
  EXPECT_EQ(d.y, 1899);
  EXPECT_EQ(d.m, 12);
  EXPECT_EQ(d.d, 30);
  EXPECT_EQ(DecodedTime(lastInstantOf29th).h, 0);
}

// For 29 December 1899 at 06:00 the result is -1 - 0.25. Adding instead would give -0.75, which
// decodes as 18:00 on the 30th.
TEST(EncodeDateTime, NegativeDatesSubtractTheTime) {
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
  EXPECT_EQ(EncodeDateTime(1900, 1, 1, 18, 0, 0, 0), 2.75);
  EXPECT_THROW(EncodeDateTime(2024, 2, 30, 0, 0, 0, 0), EConvertError);
}

// 2000 is a leap year because it is divisible by 400. A month outside 1 to 12 has length 0 and
// raises nothing.
TEST(Calendar, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  EXPECT_EQ(DaysInAMonth(2023, 2), 28);
  EXPECT_EQ(DaysInAMonth(2023, 4), 30);
  EXPECT_EQ(DaysInAMonth(2023, 12), 31);
  EXPECT_EQ(DaysInAMonth(2023, 0), 0);
  EXPECT_EQ(DaysInAMonth(2023, 13), 0);
}

// The fraction is cut toward zero, so -1.25 belongs to day -1, a Friday; rounding down to -2 would
// give Thursday.
TEST(DayOfWeek, SundayIsOne) {
  EXPECT_EQ(DayOfWeek(45356), 3);  // Tuesday
  EXPECT_EQ(DayOfWeek(45356.9), 3);
  EXPECT_EQ(DayOfWeek(0), 7);      // Saturday 1899-12-30
  EXPECT_EQ(DayOfWeek(-1.25), 6);  // Friday 1899-12-29
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 3)), 1);
  EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);  // a Monday in the proleptic calendar
}

// The day is kept unless the target month is shorter, when its last day is used. Months are
// counted across years: January 2024 less 13 is December 2022. The -24276 row goes back 2023 full
// years and lands exactly on the first valid month.
TEST(IncMonth, ClampsToTheLastDayAndKeepsTheTime) {
  struct Case {
    Ymd from;
    int months;
    Ymd to;
  } cases[] = {
      {{2024, 1, 31}, 1, {2024, 2, 29}},    {{2023, 1, 31}, 1, {2023, 2, 28}},
      {{2024, 3, 31}, -1, {2024, 2, 29}},   {{2024, 2, 29}, 12, {2025, 2, 28}},
      {{2024, 1, 15}, -13, {2022, 12, 15}}, {{2024, 12, 10}, 1, {2025, 1, 10}},
      {{2024, 3, 5}, 0, {2024, 3, 5}},      {{2024, 1, 1}, -24276, {1, 1, 1}},
  };
  for (const auto& c : cases) {
    const TDateTime result = IncMonth(EncodeDate(c.from.y, c.from.m, c.from.d), c.months);
    EXPECT_EQ(result, EncodeDate(c.to.y, c.to.m, c.to.d)) << c.from.y << "-" << c.from.m << " " << c.months;
  }
  // Without a count the step is one month. The clamp from the 31st to the 30th leaves 10:30
  // unchanged.
  EXPECT_EQ(IncMonth(EncodeDateTime(2024, 5, 31, 10, 30, 0, 0)), EncodeDateTime(2024, 6, 30, 10, 30, 0, 0));
  // A clamped day is not remembered: 31 January becomes 29 February, and one month back from there
  // is 29 January.
  EXPECT_EQ(IncMonth(IncMonth(EncodeDate(2024, 1, 31), 1), -1), EncodeDate(2024, 1, 29));
  // Before the epoch the time stays the same time of day.
  EXPECT_EQ(IncMonth(-1.25), EncodeDateTime(1900, 1, 29, 6, 0, 0, 0));
}

// The result must stay within years 1 to 9999. The largest int checks that a huge count raises too
// instead of wrapping around into a valid year.
TEST(IncMonth, LeavingTheYearRangeRaises) {
  ExpectConvertError([] { IncMonth(EncodeDate(9999, 12, 1), 1); }, u"Invalid argument to date encode");
  ExpectConvertError([] { IncMonth(EncodeDate(1, 1, 31), -1); }, u"Invalid argument to date encode");
  ExpectConvertError([] { IncMonth(EncodeDate(2024, 1, 1), std::numeric_limits<int>::max()); },
                     u"Invalid argument to date encode");
  EXPECT_THROW(IncMonth(std::numeric_limits<double>::quiet_NaN()), EConvertError);
}

// TimeOf drops the sign, so for negative values the two parts do not add up to the input: -1 +
// 0.25 is -0.75, not -1.25.
TEST(DateOfTimeOf, SplitTheDayAndTheUnsignedTime) {
  EXPECT_EQ(DateOf(45356.75), 45356);
  EXPECT_EQ(TimeOf(45356.75), 0.75);
  EXPECT_EQ(DateOf(-1.25), -1);
  EXPECT_EQ(TimeOf(-1.25), 0.25);
}

// The inner block ends the life of the fixed clock. After it Now must no longer return the fixed
// instant, which shows that the replacement was undone.
TEST(Clock, FollowsTheInstalledSource) {
  const TDateTime fixed = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
  {
    testing::FixedClock clock(fixed);
    EXPECT_EQ(Now(), fixed);
    EXPECT_EQ(Date(), 45356);
    EXPECT_EQ(Time(), fixed - 45356);
    EXPECT_EQ(CurrentYear(), 2024);
  }
  EXPECT_NE(Now(), fixed);
}

TEST(Clock, SystemNowIsLocalWallTime) {
  // The reference is read before Now, in whole seconds, so it can be no later than the value under
  // test while the clock runs forward.
  const std::time_t before = std::time(nullptr);
  const TDateTime now = Now();
  std::tm local{};
  localtime_r(&before, &local);
  // The tm structure counts years from 1900 and months from 0, hence the two additions.
  const TDateTime expected =
      EncodeDateTime(static_cast<Word>(local.tm_year + 1900), static_cast<Word>(local.tm_mon + 1),
                     static_cast<Word>(local.tm_mday), static_cast<Word>(local.tm_hour),
                     static_cast<Word>(local.tm_min), static_cast<Word>(local.tm_sec), 0);
  EXPECT_GE(now, expected);
  // The limit of three seconds covers the second cut off the reference and a slow run, yet a
  // result in UTC would miss it in zones with an offset.
  EXPECT_LT(now - expected, 3.0 / 86400);
}

}  // namespace
}  // namespace rtl
