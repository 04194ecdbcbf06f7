#include "platform/rtl/format_float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "platform/rtl/utf.h"

using namespace rtl;

namespace {

const TFormatSettings kInvariant = TFormatSettings::Invariant();
// Default-constructed settings use a dot for thousands and a comma for decimals, the reverse of
// kInvariant.
const TFormatSettings kSpanish{};

struct Case {
  StringView pattern;
  Extended value;
  StringView expected;
};

void ExpectAll(const Case* begin, const Case* end, const TFormatSettings& fs) {
  for (const Case* c = begin; c != end; ++c) {
    // The failure text gives the row's index in its table, counted from zero, since the pattern is
    // UTF-16.
    EXPECT_EQ(FormatFloat(c->pattern, c->value, fs), c->expected)
        << "pattern #" << (c - begin) << " value " << static_cast<double>(c->value);
  }
}

TEST(FormatFloat, ReferenceExamples) {
  // One comma among the integer places turns on grouping for the whole number, so 0,0.0 is enough
  // for 1,234,567.0. E- prints a sign just for negative exponents: 1.200E-04 but 1.235E06.
  const Case cases[] = {
      {u"0", 1234.567, u"1235"},
      {u"0.00", 12.3, u"12.30"},
      {u"#.###", 12.3, u"12.3"},
      {u"###.###", 12.3456, u"12.346"},
      {u"000.000", 12.3456, u"012.346"},
      {u"#,##0.00", 1234567.891, u"1,234,567.89"},
      {u"#,#.#", 1234567, u"1,234,567"},
      {u"0,0.0", 1234567, u"1,234,567.0"},
      {u"0.00E+0", 1234567, u"1.23E+6"},
      {u"0.00E+00", 1234567, u"1.23E+06"},
      {u"0.000E-00", 0.00012, u"1.200E-04"},
      {u"0.000E-00", 1234567, u"1.235E06"},
      {u"00.0;(0.00)", 1.123, u"01.1"},
      {u"00.0;(0.00)", -1.123, u"(1.12)"},
      {u"#,##0.00;(#,##0.00)", -1234.5, u"(1,234.50)"},
      {u"#,##0.00;;Zero", 0, u"Zero"},
      {u"0#.###", 1.234, u"01.234"},
      {u"0#.##0", 1.23, u"01.230"},
      {u"\"$\"#,##0.00", 1234.5, u"$1,234.50"},
      {u"0.00\" kg\"", 3.14159, u"3.14 kg"},
      {u"", 1234.5, u"1234.5"},
      {u"#.##", 12, u"12"},
      {u"0.##", 12.5, u"12.5"},
  };
  ExpectAll(std::begin(cases), std::end(cases), kInvariant);
}

TEST(FormatFloat, LeftmostZeroSetsTheMinimumIntegerDigits) {
  // The count runs from the leftmost 0 to the decimal point, so #0# asks for two digits and 5
  // gives 05. Zero has no digit of its own: only the 0 places print, hence 00 for 00#, 0 for #0#
  // and nothing for #. Extra digits are never cut, as 1234 shows.
  const Case cases[] = {
      {u"00#", 0, u"00"},    {u"00#", 7, u"007"},   {u"00#", 42, u"042"}, {u"00#", 1234, u"1234"},
      {u"00#", -7, u"-007"}, {u"00#", 6.5, u"007"}, {u"#", 0, u""},       {u"#,##0", 0, u"0"},
      {u"0.00", 0, u"0.00"}, {u"#.##", 0.5, u".5"}, {u"#0#", 5, u"05"},   {u"#0#", 0, u"0"},
  };
  ExpectAll(std::begin(cases), std::end(cases), kInvariant);
}

TEST(FormatFloat, RoundsHalfAwayFromZeroOnTheDecimalDigits) {
  // 0.125 is exact in binary, so it is a true tie and goes to 0.13. 9.995 is stored slightly below
  // the tie and stays at 9.99. When rounding carries into a new digit, the scientific form shifts
  // its exponent: 9.999 becomes 1.00E+01, not 10.00E+00.
  const Case cases[] = {
      {u"0", 534.5, u"535"},
      {u"0", 0.5, u"1"},
      {u"0", 2.5, u"3"},
      {u"0", -2.5, u"-3"},
      {u"0.00", 0.125, u"0.13"},
      {u"0.00", -0.125, u"-0.13"},
      {u"0.00", 1.005, u"1.00"},  // the double lies below the tie
      {u"0.00", 9.995, u"9.99"},
      {u"0.00", 9.999, u"10.00"},
      {u"#", 0.4, u""},
      {u"0.00E+00", 9.999, u"1.00E+01"},
      {u"0.0;-0.0;\"nil\"", 0.04, u"nil"},  // the zero section is chosen after rounding
      {u"0.0;-0.0;\"nil\"", -0.04, u"nil"},
      {u"0.00", -0.001, u"0.00"},  // no sign on a value shown as zero
      {u"0.00;(0.00)", -0.001, u"0.00"},
  };
  ExpectAll(std::begin(cases), std::end(cases), kInvariant);
}

TEST(FormatFloat, SectionsLiteralsAndScientific) {
  const Case cases[] = {
      {u"0.0;", -1.5, u"-1.5"},  // empty negative section: positive one with a sign
      {u"0.0;;", 0, u"0.0"},     // empty zero section: the positive one
      {u"0.0;(0.0);", 0, u"0.0"},
      // An empty positive section is the general format, not an empty text.
      {u";0.00", 0.5, u"0.5"},
      {u";0.00", 1234.5678, u"1234.5678"},
      {u";(0.00)", -0.5, u"(0.50)"},  // the negative section still applies
      {u";", -0.5, u"-0.5"},
      {u";;zero", 0, u"zero"},
      {u";;", 0, u"0"},
      {u"a;b;c;d", 0, u"c"},   // a fourth section is ignored
      {u"0';'0", 12, u"1;2"},  // quoted ';' does not split
      {u"0 'x;y'", -3, u"-3 x;y"},
      {u"0'abc", 5, u"5abc"},  // an unclosed quote runs to the end
      {u"000-00-0000", 123456789, u"123-45-6789"},
      {u"\"$\"#,##0.00", -5, u"-$5.00"},
      {u"0.00%", 0.5, u"0.50%"},  // % is literal and does not scale
      {u"0.0e+0", 1234, u"1.2e+3"},
      {u"0E+0", 5, u"5E+0"},
      {u"0.00E+00", 0, u"0.00E+00"},
      {u"0.0E-0", -0.00012, u"-1.2E-4"},
      {u"00.0E+0", 1234567, u"12.3E+5"},
      {u"0.###E+0", 1200000, u"1.2E+6"},
      {u"0.00E+0000000", 1, u"1.00E+0000"},  // at most four exponent digits
      {u"0E", 5, u"5E"},                     // E without a sign is literal
      {u"0.00", 1e20, u"1E20"},              // more than 18 integer digits: general format
      {u"0", 123456789012345678.0L, u"123456789012345678"},
      {u"0.00E+00", 1e20, u"1.00E+20"},
  };
  ExpectAll(std::begin(cases), std::end(cases), kInvariant);
}

TEST(FormatFloat, UsesTheSettingsSeparators) {
  const Case cases[] = {
      {u"#,##0.00", 1234567.891, u"1.234.567,89"},
      {u"0.00", 1.5, u"1,50"},
      {u"0.0E+00", 1234, u"1,2E+03"},
      {u"", 1234.5, u"1234,5"},
      // A ',' anywhere among the digits groups the integer part, after the point too.
      {u"#.###,##", 1234.5, u"1.234,5"},
      {u"0.0,0", 1234567.25, u"1.234.567,25"},
      {u"#.##,", 999.5, u"999,5"},
      {u"0.00',';0.0", 1234.5, u"1234,50,"},  // a quoted comma is text
  };
  ExpectAll(std::begin(cases), std::end(cases), kSpanish);
}

TEST(FormatFloat, SpecialValues) {
  // NaN and the infinities bypass the pattern, so no decimals or padding appear.
  EXPECT_EQ(FormatFloat(u"0.00", std::numeric_limits<Extended>::quiet_NaN(), kInvariant), u"NAN");
  EXPECT_EQ(FormatFloat(u"0.00", std::numeric_limits<Extended>::infinity(), kInvariant), u"INF");
  EXPECT_EQ(FormatFloat(u"0.00", -std::numeric_limits<Extended>::infinity(), kInvariant), u"-INF");
}

TEST(FormatFloat, ExtendedValuesKeepEighteenDigits) {
  // 1.005 as an Extended lies above the tie, unlike the double.
  EXPECT_EQ(FormatFloat(u"0.00", 1.005L, kInvariant), u"1.01");
  // This integer needs 57 bits, more than the 53 of a double, so a detour through double would
  // alter its last digits.
  EXPECT_EQ(FormatFloat(u"0", 123456789012345678.0L, kInvariant), u"123456789012345678");
  // The pattern asks for 21 decimals, but the value supplies 18 significant digits and zeros fill
  // the rest, so binary residue does not show.
  EXPECT_EQ(FormatFloat(u"0.000000000000000000000", 0.1L, kInvariant), u"0.100000000000000000000");
}

TEST(FormatFloat, EighteenDigitsMatchAnExactPrintout) {
  // All 18 digits through the pattern against glibc's exact decimal printout, over the
  // usual amounts and far outside them; exact ties at the 18th digit go to even.
  std::vector<Extended> values = {123456789012345678.5L,
                                  123456789012345677.5L,
                                  0.01L,
                                  0.1L,
                                  1e18L,
                                  999999999999999999.5L,
                                  0.0099999999999999999L,
                                  1.005L,
                                  1e-300L,
                                  1e300L,
                                  std::numeric_limits<Extended>::denorm_min(),
                                  std::numeric_limits<Extended>::max()};
  // The fixed seed makes each run test the same values, so a failure can be repeated.
  std::mt19937_64 random(20240305);
  for (int i = 0; i < 20000; ++i) {
    // Setting the top bit gives a full 64-bit significand, from 2^63 up to just below 2^64.
    const auto significand = random() | (1ULL << 63);
    const int exponent = static_cast<int>(random() % 200) - 140;  // about 1e-23 .. 1e18
    values.push_back(std::ldexp(static_cast<Extended>(significand), exponent));
  }
  for (const Extended v : values) {
    for (const Extended signed_value : {v, -v}) {
      char expected[64];
      // One digit before the point and 17 after it make 18, matching the 17 zeros in the pattern
      // below. Both sides print at least two exponent digits, so the texts can be compared
      // directly.
      std::snprintf(expected, sizeof expected, "%.17LE", signed_value);
      ASSERT_EQ(ToUtf8(FormatFloat(u"0.00000000000000000E+00", signed_value, kInvariant)), expected);
    }
  }
}

TEST(FormatCurr, SamePatternsOnExactCurrency) {
  // The braces take the raw integer, which counts ten-thousandths: 12345000 is 1234.5 and 5 is
  // 0.0005. The latter is an exact tie at three decimals and rounds away from zero to 0.001.
  EXPECT_EQ(FormatCurr(u"#,##0.00", Currency{12345000}, kInvariant), u"1,234.50");
  EXPECT_EQ(FormatCurr(u"0.000", Currency{5}, kInvariant), u"0.001");
  EXPECT_EQ(FormatCurr(u"0.000", Currency{-5}, kInvariant), u"-0.001");
  EXPECT_EQ(FormatCurr(u"0.00;(0.00)", Currency{-15000}, kInvariant), u"(1.50)");
  // The lowest Int64 has no positive counterpart in that type, so taking its magnitude by plain
  // negation would overflow.
  EXPECT_EQ(FormatCurr(u"#,##0.0000", Currency{std::numeric_limits<Int64>::min()}, kSpanish),
            u"-922.337.203.685.477,5808");
}

}  // namespace
