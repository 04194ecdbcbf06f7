/*
 * Checks Format, which fills a pattern's percent specifiers from a braced argument list. The first
 * three tests compare finished text for integers, strings and floats. The last one requires a
 * mismatch to raise EConvertError with a message quoting the whole pattern. Number cases pass
 * their settings explicitly, so the expected separators are fixed.
 */
#include "platform/rtl/format.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/rtl/exceptions.h"

using namespace rtl;

namespace {

const TFormatSettings kInvariant = TFormatSettings::Invariant();
const TFormatSettings kSpanish{};

struct Case {
  StringView expected;
  String actual;
};

TEST(Format, IntegerSpecifiers) {
  const Int64 big = std::numeric_limits<Int64>::min();
  // Precision is a minimum digit count filled with zeros, and width then pads with blanks: 7 under
  // %5.3d becomes 007 and then two blanks plus 007. The minus sign is not counted, so -5 under
  // %.3d is -005. For %u and %x the argument's own size matters: -1 as an int gives 32 bits of
  // ones, as Int64 it gives 64.
  const Case cases[] = {
      {u"007", Format(u"%.3d", {7}, kInvariant)},
      {u"042", Format(u"%.3d", {42}, kInvariant)},
      {u"1234", Format(u"%.3d", {1234}, kInvariant)},
      {u"(099)", Format(u"(%.3d)", {99}, kInvariant)},
      {u"  7", Format(u"%3d", {7}, kInvariant)},
      {u"  007", Format(u"%5.3d", {7}, kInvariant)},
      {u"7  |", Format(u"%-3d|", {7}, kInvariant)},
      {u"-005", Format(u"%.3d", {-5}, kInvariant)},
      {u"  7", Format(u"%3.d", {7}, kInvariant)},  // a width: the dot must come first
      {u"-9223372036854775808", Format(u"%d", {big}, kInvariant)},
      {u"4294967295", Format(u"%u", {-1}, kInvariant)},
      {u"18446744073709551615", Format(u"%u", {Int64{-1}}, kInvariant)},
      {u"0000C", Format(u"%.5x", {12}, kInvariant)},
      {u"FF", Format(u"%x", {255}, kInvariant)},
      {u"FFFFFFFF", Format(u"%x", {-1}, kInvariant)},
      {u"FFFFFFFFFFFFFFFF", Format(u"%x", {Int64{-1}}, kInvariant)},
      {u"5", Format(u"%D", {5}, kInvariant)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(Format, StringsIndexesAndStars) {
  const String owned = u"Liquidación";
  // Precision cuts a string while width just pads it. An index such as %1:s moves the argument
  // position, and a plain specifier carries on from there. A star consumes an argument ahead of
  // the value, so {5, 12.0} under %.*f means five decimals of 12.
  const Case cases[] = {
      {u"Juan tiene 5 años", Format(u"%s tiene %d años", {u"Juan", 5})},
      {u"ab", Format(u"%.2s", {u"abc"})},
      {u"   ab", Format(u"%5s", {u"ab"})},
      {u"ab   |", Format(u"%-5s|", {u"ab"})},
      {u"Liquidación!", Format(u"%s!", {owned})},
      {u"b a", Format(u"%1:s %0:s", {u"a", u"b"})},
      {u"b c", Format(u"%1:s %s", {u"a", u"b", u"c"})},  // continues after the last index
      {u"12.00000", Format(u"%.*f", {5, 12.0}, kInvariant)},
      {u"   ab", Format(u"%*s", {5, u"ab"})},
      {u"100%", Format(u"%d%%", {100})},
      {u"no specifiers", Format(u"no specifiers", {})},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(Format, FloatSpecifiersRoundHalfAwayFromZero) {
  // With %e the precision counts significant digits, not decimals: %.3e of -0.0005 gives
  // -5.00E-004. The default is 15 digits, and %1.1e still shows two. %f and %n default to two
  // decimals. A result that rounds to zero loses its sign.
  const Case cases[] = {
      {u"12.000", Format(u"%.3f", {12.0}, kInvariant)},
      {u"3.14", Format(u"%f", {3.14159}, kInvariant)},
      {u"3", Format(u"%.0f", {2.5}, kInvariant)},
      {u"-3", Format(u"%.0f", {-2.5}, kInvariant)},
      {u"0.13", Format(u"%.2f", {0.125}, kInvariant)},
      {u"0.00", Format(u"%.2f", {-0.001}, kInvariant)},
      {u"12,50", Format(u"%.2f", {12.5}, kSpanish)},
      {u" 12.50", Format(u"%6.2f", {12.5}, kInvariant)},
      {u"1,123,444.00", Format(u"%n", {1123444.0}, kInvariant)},
      {u"1.123.444,00", Format(u"%n", {1123444.0}, kSpanish)},
      {u"1.2E+001", Format(u"%1.1e", {12.0}, kInvariant)},
      {u"1.23450000000000E+003", Format(u"%e", {1234.5}, kInvariant)},
      {u"-5.00E-004", Format(u"%.3e", {-0.0005}, kInvariant)},
      {u"1234.5", Format(u"%g", {1234.5}, kInvariant)},
      {u"1E020", Format(u"%g", {1e20}, kInvariant)},
      {u"NAN", Format(u"%f", {std::numeric_limits<double>::quiet_NaN()}, kInvariant)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

struct ErrorCase {
  StringView expectedMessage;
  // Lambdas without captures convert to this plain pointer, which delays each Format call until
  // the loop runs it inside its try block.
  void (*call)();
};

TEST(Format, MismatchesRaiseConvertErrorNamingTheFormat) {
  // No argument is converted to suit its specifier: %d refuses 1.5 and %f refuses the integer 1.
  // Running out of arguments has its own message, also when an explicit index points past the
  // list.
  const ErrorCase cases[] = {
      {u"Format '%d' invalid or incompatible with argument", [] { Format(u"%d", {1.5}); }},
      {u"Format 'Total: %d' invalid or incompatible with argument", [] { Format(u"Total: %d", {u"x"}); }},
      {u"Format '%s' invalid or incompatible with argument", [] { Format(u"%s", {1}); }},
      {u"Format '%f' invalid or incompatible with argument", [] { Format(u"%f", {1}); }},
      {u"Format '%k' invalid or incompatible with argument", [] { Format(u"%k", {1}); }},
      {u"Format 'abc%' invalid or incompatible with argument", [] { Format(u"abc%", {}); }},
      {u"Format '%5' invalid or incompatible with argument", [] { Format(u"%5", {1}); }},
      {u"Format '%*d' invalid or incompatible with argument",
       [] {
         // The star takes x as the width, which must be an integer, so this fails although 1 suits
         // %d.
         Format(u"%*d", {u"x", 1});
       }},
      {u"No argument for format '%d %d'", [] { Format(u"%d %d", {1}); }},
      {u"No argument for format '%3:s'", [] { Format(u"%3:s", {u"a"}); }},
      {u"No argument for format '%s'", [] { Format(u"%s", {}); }},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      // This failure is not fatal, so the remaining rows still run. The length of the expected
      // message hints at the row.
      ADD_FAILURE() << "no error for " << String(c.expectedMessage).size();
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.expectedMessage);
    }
  }
}

}  // namespace
