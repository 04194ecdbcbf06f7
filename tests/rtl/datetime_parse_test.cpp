/*
 * Checks the parsing of dates, times and both together from typed text. The fixture fixes today's
 * date, because a date without a year and a two-digit year are both completed from the clock, and
 * gives each test its own settings to change. Accepted texts are compared with values built by the
 * Encode functions. Rejected texts go through the Try functions, which must return false and leave
 * the output alone, while the StrTo functions must raise EConvertError with the input in the
 * message.
 */
#include "platform/rtl/datetime_parse.h"

#include <gtest/gtest.h>

#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "rtl/fixed_clock.h"

namespace rtl {
namespace {

std::string Utf8(StringView s) { return ToUtf8(s); }

// gtest builds a new fixture for each test, so a changed ShortDateFormat never reaches the next
// one, and the fixed clock lasts as long as the test.
class DateParse : public ::testing::Test {
 protected:
  // Today is 15 June 2025: two-number dates get 2025, the century window starts at 1975.
  testing::FixedClock clock_{EncodeDateTime(2025, 6, 15, 9, 30, 0, 0)};
  TFormatSettings fs_ = TFormatSettings::Invariant();
};

// Only the order of day, month and year is taken from the format, not the widths, so 5/3/2024 fits
// dd/mm/yyyy. Quoted text is skipped: the d and y of 'day' do not count. An empty format reads
// month first, making 05/03/2024 the 3rd of May. With two numbers the year is 2025 and the other
// two keep their order, so 03/05 under yyyy/mm/dd is 5 March.
TEST_F(DateParse, FieldOrderFollowsTheShortDateFormat) {
  struct Case {
    const char16_t* shortDateFormat;
    const char16_t* text;
    TDateTime expected;
  } cases[] = {
      {u"dd/mm/yyyy", u"05/03/2024", EncodeDate(2024, 3, 5)},
      {u"m/d/yyyy", u"05/03/2024", EncodeDate(2024, 5, 3)},
      {u"yyyy/mm/dd", u"2024/03/05", EncodeDate(2024, 3, 5)},
      {u"dd/mm/yyyy", u"5/3/2024", EncodeDate(2024, 3, 5)},
      {u"dd/mm/yyyy", u"05/03", EncodeDate(2025, 3, 5)},
      {u"m/d/yyyy", u"05/03", EncodeDate(2025, 5, 3)},
      {u"yyyy/mm/dd", u"03/05", EncodeDate(2025, 3, 5)},
      {u"'day' dd/mm/yy", u"05/03/24", EncodeDate(2024, 3, 5)},
      {u"", u"05/03/2024", EncodeDate(2024, 5, 3)},
      {u"dd/mm/yyyy", u"  05/03/2024  ", EncodeDate(2024, 3, 5)},
      {u"dd/mm/yyyy", u"5 / 3 / 2024", EncodeDate(2024, 3, 5)},
      {u"dd/mm/yyyy", u"29/02/2024", EncodeDate(2024, 2, 29)},
      {u"dd/mm/yyyy", u"01/01/0015", EncodeDate(15, 1, 1)},
      {u"dd/mm/yyyy", u"31/12/9999", EncodeDate(9999, 12, 31)},
  };
  for (const auto& c : cases) {
    fs_.ShortDateFormat = c.shortDateFormat;
    TDateTime out = 0;
    EXPECT_TRUE(TryStrToDate(c.text, out, fs_)) << Utf8(c.text) << " as " << Utf8(c.shortDateFormat);
    EXPECT_EQ(out, c.expected) << Utf8(c.text) << " as " << Utf8(c.shortDateFormat);
  }
}

// A date needs at least two numbers, the separator of the settings between them and nothing but
// blanks around it. A leading tab fails although leading blanks pass, and a following time is
// refused here; TryStrToDateTime takes it.
TEST_F(DateParse, RejectsWhatIsNotADate) {
  const char16_t* bad[] = {
      u"",
      u"   ",
      u"15",
      u"31/02/2024",
      u"29/02/2023",
      u"32/13/2024",
      u"00/01/2024",
      u"05-03-2024",
      u"05/03/",
      u"/03/2024",
      u"05//2024",
      u"05/03/2024x",
      u"05/03/2024 14:07",
      u"12345/1/2024",
      u"05/03/2024/1",
      u"five/3/2024",
      u"05/03/10000",
      u"\t05/03/2024",
  };
  for (const char16_t* text : bad) {
    // No row can produce 77 by accident, so finding it afterwards shows that a failed parse wrote
    // nothing.
    TDateTime out = 77;
    EXPECT_FALSE(TryStrToDate(text, out, fs_)) << Utf8(text);
    EXPECT_EQ(out, 77) << "untouched on failure: " << Utf8(text);
  }
}

TEST_F(DateParse, StrToDateRaisesWithTheInput) {
  EXPECT_EQ(StrToDate(u"05/03/2024", fs_), 45356);
  try {
    StrToDate(u"32/13/2024", fs_);
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'32/13/2024' is not a valid date");
  }
}

TEST_F(DateParse, SpanishDefaultsAreDayMonthYear) {
  EXPECT_EQ(StrToDate(u"05/03/2024", TFormatSettings()), EncodeDate(2024, 3, 5));
}

// Years typed with at most two digits, against today's year and the window.
TEST(TwoDigitYears, CenturyWindow) {
  // The window gives the first year of the hundred that two digits can mean: current year less
  // window. For 2025 and 50 that is 1975, so 75 gives 1975 and 74 gives 2074. A window of 0 keeps
  // the current century, so 99 in 2025 gives 2099. Three digits are taken as written, so 015 is
  // the year 15.
  struct Case {
    Word currentYear, window;
    const char16_t* text;
    Word expectedYear;
  } cases[] = {
      {1998, 0, u"01/01/03", 1903},  {1998, 0, u"01/01/68", 1968},  {1998, 0, u"01/01/50", 1950},
      {1998, 50, u"01/01/03", 2003}, {1998, 50, u"01/01/68", 1968}, {1998, 50, u"01/01/50", 1950},
      {2020, 50, u"01/01/03", 2003}, {2020, 50, u"01/01/68", 2068}, {2020, 50, u"01/01/50", 2050},
      {2025, 50, u"01/01/74", 2074}, {2025, 50, u"01/01/75", 1975}, {2025, 50, u"01/01/99", 1999},
      {2025, 50, u"01/01/00", 2000}, {2025, 0, u"01/01/99", 2099},  {2025, 50, u"01/01/5", 2005},
      {2025, 50, u"01/01/015", 15},
  };
  for (const auto& c : cases) {
    // The clock must be fixed before StrToDate runs, since the window is counted from the current
    // year. It lives for one pass of the loop.
    testing::FixedClock clock(EncodeDate(c.currentYear, 7, 1));
    TFormatSettings fs = TFormatSettings::Invariant();
    fs.TwoDigitYearCenturyWindow = c.window;
    Word y = 0, m = 0, d = 0;
    DecodeDate(StrToDate(c.text, fs), y, m, d);
    EXPECT_EQ(y, c.expectedYear) << Utf8(c.text) << " in " << c.currentYear << " window " << c.window;
  }
}

TEST_F(DateParse, Times) {
  struct Case {
    const char16_t* text;
    Word h, n, s, ms;
  } cases[] = {
      {u"14:07", 14, 7, 0, 0},
      {u"2:07 PM", 14, 7, 0, 0},
      {u"2:07 pm", 14, 7, 0, 0},
      {u"2:07PM", 14, 7, 0, 0},
      {u"PM 2:07", 14, 7, 0, 0},
      {u"12:15 AM", 0, 15, 0, 0},
      {u"12:00 PM", 12, 0, 0, 0},
      {u"11:59 am", 11, 59, 0, 0},
      {u"14:07:09", 14, 7, 9, 0},
      {u"14:07:09.045", 14, 7, 9, 45},
      {u"14:07:09.5", 14, 7, 9, 500},
      {u" 0:00 ", 0, 0, 0, 0},
      {u"23:59:59.999", 23, 59, 59, 999},
  };
  for (const auto& c : cases) {
    // Starting at -1 makes the 0:00 row meaningful, because its expected value is 0.
    TDateTime out = -1;
    ASSERT_TRUE(TryStrToTime(c.text, out, fs_)) << Utf8(c.text);
    EXPECT_EQ(out, EncodeTime(c.h, c.n, c.s, c.ms)) << Utf8(c.text);
  }
}

// Hours alone are not a time; minutes are required. With a marker the hour must be 1 to 12, so
// 14:07 PM, 0:30 AM and 13:00 AM fail. The fraction takes one to three digits, so both a bare
// point and .1234 are refused.
TEST_F(DateParse, RejectsWhatIsNotATime) {
  const char16_t* bad[] = {u"",         u"14",       u"14:",        u"24:00",    u"14:60",
                           u"14:07:60", u"14:07 PM", u"0:30 AM",    u"13:00 AM", u"14:07:09.1234",
                           u"14:07x",   u"14.07",    u"05/03/2024", u"AM",       u"14:07:09."};
  for (const char16_t* text : bad) {
    TDateTime out = 77;
    EXPECT_FALSE(TryStrToTime(text, out, fs_)) << Utf8(text);
    EXPECT_EQ(out, 77);
  }
  try {
    StrToTime(u"25:00", fs_);
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'25:00' is not a valid time");
  }
}

// The plain PM is accepted beside the markers of the settings, which match in either case. The
// fraction follows the Spanish decimal comma.
TEST_F(DateParse, TimesWithTheSpanishMarkersAndDecimalComma) {
  const TFormatSettings es;
  EXPECT_EQ(StrToTime(u"2:07 p.m.", es), EncodeTime(14, 7, 0, 0));
  EXPECT_EQ(StrToTime(u"2:07 P.M.", es), EncodeTime(14, 7, 0, 0));
  EXPECT_EQ(StrToTime(u"2:07 PM", es), EncodeTime(14, 7, 0, 0));
  EXPECT_EQ(StrToTime(u"14:07:09,045", es), EncodeTime(14, 7, 9, 45));
}

// Either half may be missing: a date alone means midnight, and a time alone is just the fraction,
// on day 0. In 29/12/1899 06:00 the date is -1 and the time 0.25, and the result is -1.25 because
// the time is subtracted from a negative date.
TEST_F(DateParse, DateAndTime) {
  struct Case {
    const char16_t* text;
    TDateTime expected;
  } cases[] = {
      {u"05/03/2024 14:07:09", EncodeDateTime(2024, 3, 5, 14, 7, 9, 0)},
      {u"05/03/2024   2:07 pm ", EncodeDateTime(2024, 3, 5, 14, 7, 0, 0)},
      {u"05/03/2024", EncodeDate(2024, 3, 5)},
      {u"14:07", EncodeTime(14, 7, 0, 0)},
      {u"05/03 14:07", EncodeDateTime(2025, 3, 5, 14, 7, 0, 0)},
      {u"29/12/1899 06:00", -1.25},
  };
  for (const auto& c : cases) {
    TDateTime out = 0;
    EXPECT_TRUE(TryStrToDateTime(c.text, out, fs_)) << Utf8(c.text);
    EXPECT_EQ(out, c.expected) << Utf8(c.text);
  }
  // The blank between date and time is required, as 05/03/202414:07 shows, and one invalid half
  // rejects the whole text.
  const char16_t* bad[] = {u"05/03/202414:07",  u"05/03/2024 14:07 x", u"05/03/2024 x",
                           u"31/02/2024 10:00", u"05/03/2024 25:00",   u"x"};
  for (const char16_t* text : bad) {
    TDateTime out = 77;
    EXPECT_FALSE(TryStrToDateTime(text, out, fs_)) << Utf8(text);
    EXPECT_EQ(out, 77);
  }
  // The message names a date and time even though the date half is valid here, and it quotes the
  // full input.
  try {
    StrToDateTime(u"05/03/2024 x", fs_);
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'05/03/2024 x' is not a valid date and time");
  }
}

}  // namespace
}  // namespace rtl
