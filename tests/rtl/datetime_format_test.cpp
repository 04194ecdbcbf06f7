/*
 * Checks the text that FormatDateTime and the short ToStr functions give for known instants. Most
 * tests hand pairs of format and expected text to ExpectAll, which formats one value with the
 * invariant settings unless others are passed. The shared instant DT has one-digit day, month,
 * minute and second and an afternoon hour, so padding and the twelve-hour clock both show. Later
 * tests change the settings, use the Spanish defaults, or pass values that round, lie before the
 * epoch or fall outside the date range.
 */
#include "platform/rtl/datetime_format.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/rtl/datetime.h"
#include "platform/rtl/utf.h"

namespace rtl {
namespace {

// Tuesday 5 March 2024, 14:07:09.045.
const TDateTime DT = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);

struct Case {
  const char16_t* format;
  const char16_t* expected;
};

std::string Utf8(StringView s) { return ToUtf8(s); }

// Both sides are turned into UTF-8 so that a failure prints readable text, and EXPECT lets the
// remaining pairs run after a mismatch.
void ExpectAll(TDateTime value, std::initializer_list<Case> cases,
               const TFormatSettings& fs = TFormatSettings::Invariant()) {
  for (const auto& c : cases)
    EXPECT_EQ(Utf8(FormatDateTime(c.format, value, fs)), Utf8(c.expected)) << "format: " << Utf8(c.format);
}

// A run of letters longer than the longest known form acts like that form: ddddddd as dddddd,
// mmmmm as mmmm, hhh as hh. Only zzz pads the milliseconds, so 45 prints as 045 there and as 45
// for z and zz. An empty format means the same as c.
TEST(FormatDateTime, SpecifiersOnTheReferenceInstant) {
  ExpectAll(DT, {
                    {u"d", u"5"},
                    {u"dd", u"05"},
                    {u"ddd", u"Tue"},
                    {u"dddd", u"Tuesday"},
                    {u"ddddd", u"05/03/2024"},
                    {u"dddddd", u"Tuesday, 5 March 2024"},
                    {u"ddddddd", u"Tuesday, 5 March 2024"},
                    {u"m", u"3"},
                    {u"mm", u"03"},
                    {u"mmm", u"Mar"},
                    {u"mmmm", u"March"},
                    {u"mmmmm", u"March"},
                    {u"y", u"24"},
                    {u"yy", u"24"},
                    {u"yyy", u"2024"},
                    {u"yyyy", u"2024"},
                    {u"h", u"14"},
                    {u"hh", u"14"},
                    {u"hhh", u"14"},
                    {u"n", u"7"},
                    {u"nn", u"07"},
                    {u"s", u"9"},
                    {u"ss", u"09"},
                    {u"z", u"45"},
                    {u"zz", u"45"},
                    {u"zzz", u"045"},
                    {u"t", u"14:07"},
                    {u"tt", u"14:07:09"},
                    {u"c", u"05/03/2024 14:07:09"},
                    {u"", u"05/03/2024 14:07:09"},
                    {u"aaa", u"Tue"},
                    {u"aaaa", u"Tuesday"},
                });
}

// Letters that form no specifier are copied, as are the brackets, the percent sign and a single a.
// In yyyy-mm-ddThh:nn the T gives 14:07 and hh:nn gives 14:07 again, hence 0514:0714:07; quoting
// the T keeps it as a letter.
TEST(FormatDateTime, CaseLiteralsAndQuotes) {
  ExpectAll(DT, {
                    {u"YYYY-MM-DD", u"2024-03-05"},
                    {u"yyyy-mm-dd", u"2024-03-05"},
                    {u"dd.mm.yyyy", u"05.03.2024"},
                    {u"yyyy-mm-dd\"T\"hh:nn:ss", u"2024-03-05T14:07:09"},
                    {u"yyyy-mm-ddThh:nn", u"2024-03-0514:0714:07"},  // a bare T is the short time
                    {u"dd \"de\" mmmm", u"05 de March"},
                    {u"hh'h'nn", u"14h07"},
                    {u"hh 'rest", u"14 rest"},  // an open quote copies the rest
                    {u"[dd] x%b", u"[05] x%b"},
                    {u"a", u"a"},
                    {u"ab", u"ab"},
                    {u"dd/mm ñ €", u"05/03 ñ €"},
                });
}

// An m run is the minute when the last specifier before it was an hour; separators and quoted text
// in between do not matter. Another specifier ends this, so in "hh dd mm" and "hh:nn mm" the mm is
// the month, 03.
TEST(FormatDateTime, MAfterAnHourIsTheMinute) {
  ExpectAll(DT, {
                    {u"h:m", u"14:7"},
                    {u"hh:mm:ss", u"14:07:09"},
                    {u"HH:MM", u"14:07"},
                    {u"mm/dd hh", u"03/05 14"},
                    {u"hh mm", u"14 07"},
                    {u"hh dd mm", u"14 05 03"},
                    {u"hh\"h\"mm", u"14h07"},
                    {u"hh:nn mm", u"14:07 03"},
                });
}

// The marker stands after the hour it changes, so the hour's output depends on what follows in the
// format. Am/pm and a/p print the letters as cased in the format, so Am/pM gives pM, while ampm
// takes its text from the settings.
TEST(FormatDateTime, TwelveHourClock) {
  ExpectAll(DT, {
                    {u"h:nn am/pm", u"2:07 pm"},
                    {u"h:nn AM/PM", u"2:07 PM"},
                    {u"h:nn Am/pM", u"2:07 pM"},
                    {u"h:nn a/p", u"2:07 p"},
                    {u"h:nn A/P", u"2:07 P"},
                    {u"h:nn ampm", u"2:07 PM"},
                    {u"hh:nn:ss am/pm", u"02:07:09 pm"},
                    {u"hh \"am/pm\" hh", u"14 am/pm 14"},  // quoted markers do not count
                    {u"hh hh am/pm", u"14 02 pm"},         // the marker belongs to the nearest hour
                });
  // The edges of the twelve-hour clock: hour 0 prints as 12 am, hour 12 as 12 pm, and 13 is the
  // first hour to have 12 taken off.
  struct Hour {
    Word h, n;
    const char16_t* expected;
  } hours[] = {{0, 30, u"12:30 am"}, {1, 0, u"1:00 am"},  {11, 59, u"11:59 am"},
               {12, 0, u"12:00 pm"}, {13, 5, u"1:05 pm"}, {23, 59, u"11:59 pm"}};
  for (const auto& c : hours)
    EXPECT_EQ(FormatDateTime(u"h:nn am/pm", 45356 + EncodeTime(c.h, c.n, 0, 0), TFormatSettings::Invariant()),
              c.expected);
  // The fraction .25 is six in the morning, and the default settings supply the Spanish marker
  // a.m.
  EXPECT_EQ(Utf8(FormatDateTime(u"h:nn ampm", 45356.25, TFormatSettings())), "6:00 a.m.");
}

// The slash and colon in a format stand for the separators of the settings. This also holds inside
// the formats that c expands to, so its date and time change too.
TEST(FormatDateTime, SeparatorsComeFromTheSettings) {
  TFormatSettings fs = TFormatSettings::Invariant();
  fs.DateSeparator = u'-';
  fs.TimeSeparator = u'.';
  ExpectAll(DT, {{u"dd/mm/yyyy", u"05-03-2024"}, {u"hh:nn", u"14.07"}, {u"c", u"05-03-2024 14.07.09"}}, fs);
}

// The c format leaves the time out only when it is exactly midnight. One millisecond past brings
// it back, though it still prints as 00:00:00, and tt prints the time even at midnight.
TEST(FormatDateTime, MidnightLeavesTheTimeOutOfC) {
  ExpectAll(45356, {{u"c", u"05/03/2024"}, {u"", u"05/03/2024"}, {u"tt", u"00:00:00"}});
  ExpectAll(45356 + EncodeTime(0, 0, 0, 1), {{u"c", u"05/03/2024 00:00:00"}});
}

// Default-constructed settings hold Spanish names and formats. DT + 1 is the same time on
// Wednesday 6 March.
TEST(FormatDateTime, SpanishDefaults) {
  const TFormatSettings fs;
  EXPECT_EQ(Utf8(FormatDateTime(u"dddddd", DT, fs)), "martes, 5 de marzo de 2024");
  EXPECT_EQ(Utf8(FormatDateTime(u"ddd dd mmm", DT + 1, fs)), "mié 06 mar");
  EXPECT_EQ(Utf8(DateToStr(DT, fs)), "05/03/2024");
}

// The first value is 44.9996 ms and rounds to 45. The second lies 0.1 ms before 6 March, so it
// rounds to midnight and the printed date must move along. In -1.25 the day is -1, 29 December
// 1899, and the fraction counts forward from midnight, giving 06:00.
TEST(FormatDateTime, RoundsToTheMillisecondAndHandlesNegativeValues) {
  ExpectAll(45356 + EncodeTime(14, 7, 9, 44) + 0.9996 / 86'400'000, {{u"hh:nn:ss.zzz", u"14:07:09.045"}});
  ExpectAll(45357 - 0.0001 / 86'400, {{u"dd/mm hh:nn:ss.zzz", u"06/03 00:00:00.000"}});
  ExpectAll(-1.25, {{u"dd/mm/yyyy hh:nn", u"29/12/1899 06:00"}, {u"dddd", u"Friday"}});
  ExpectAll(EncodeDate(15, 6, 1), {{u"yyyy yy", u"0015 15"}});
}

// Numeric date fields print as zeros and names as nothing, so the expected text ends with the two
// blanks that stood around mmm.
TEST(FormatDateTime, ValuesOutsideTheDateRangePrintZeros) {
  for (const TDateTime v :
       {1e9, -1e9, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    EXPECT_EQ(FormatDateTime(u"dd/mm/yyyy mmm dddd", v, TFormatSettings::Invariant()), u"00/00/0000  ");
}

// Expanded formats that name each other stop after two levels instead of recursing forever.
TEST(FormatDateTime, SelfReferringSettingsTerminate) {
  TFormatSettings fs = TFormatSettings::Invariant();
  fs.ShortDateFormat = u"c";
  fs.LongTimeFormat = u"tt";
  fs.ShortTimeFormat = u"ddddd";
  const String out = FormatDateTime(u"c t dddddd", DT, fs);
  // The bound is loose on purpose of the check: it proves that the expansion ends and stays small,
  // without fixing the exact text.
  EXPECT_LT(out.size(), 200u);
}

// DateTimeToStr drops the time at midnight, as the c format does.
TEST(DateToStr, ShortDateLongTimeAndBoth) {
  const TFormatSettings fs = TFormatSettings::Invariant();
  EXPECT_EQ(DateToStr(DT, fs), u"05/03/2024");
  EXPECT_EQ(TimeToStr(DT, fs), u"14:07:09");
  EXPECT_EQ(DateTimeToStr(DT, fs), u"05/03/2024 14:07:09");
  EXPECT_EQ(DateTimeToStr(45356, fs), u"05/03/2024");
}

}  // namespace
}  // namespace rtl
