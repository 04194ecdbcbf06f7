#include "platform/rtl/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/rtl/exceptions.h"

using namespace rtl;

namespace {

// Expected texts with a decimal comma lean on this default-built object, so a run whose defaults
// use a point would fail them; kInvariant gives the point explicitly.
const TFormatSettings kSpanish{};  // decimal ',' as the suite runs
const TFormatSettings kInvariant = TFormatSettings::Invariant();

TEST(Numbers, IntToStrAndIntToHex) {
  EXPECT_EQ(IntToStr(0), u"0");
  EXPECT_EQ(IntToStr(-42), u"-42");
  // The magnitude of the minimum does not fit in Int64, so a conversion that negated the value
  // before taking its digits would overflow here.
  EXPECT_EQ(IntToStr(std::numeric_limits<Int64>::min()), u"-9223372036854775808");
  EXPECT_EQ(IntToStr(std::numeric_limits<Int64>::max()), u"9223372036854775807");
  // The second argument is a least width, not a limit: 255 is padded to 00FF, while 0x1234 keeps
  // its four digits although two were asked for. Negative values show their 64-bit two's
  // complement, so -1 gives sixteen F digits.
  EXPECT_EQ(IntToHex(255, 4), u"00FF");
  EXPECT_EQ(IntToHex(0x1234, 2), u"1234");
  EXPECT_EQ(IntToHex(-1, 1), u"FFFFFFFFFFFFFFFF");
}

// The value matters in valid rows alone; invalid rows carry 0 as filler.
struct IntCase {
  StringView text;
  bool valid;
  Int64 value;
};

// TryStrToInt, StrToInt and StrToIntDef agree on each case; a failed parse leaves the output alone.
template <std::size_t N>
void ExpectIntCases(const IntCase (&cases)[N]) {
  for (const auto& c : cases) {
    Integer v = -1;
    EXPECT_EQ(TryStrToInt(c.text, v), c.valid) << String(c.text).size();
    if (c.valid) {
      EXPECT_EQ(v, c.value);
      EXPECT_EQ(StrToInt(c.text), c.value);
      EXPECT_EQ(StrToIntDef(c.text, 99), c.value);
    } else {
      EXPECT_EQ(v, -1) << "a failed parse leaves the output alone";
      EXPECT_THROW(StrToInt(c.text), EConvertError);
      EXPECT_EQ(StrToIntDef(c.text, 99), 99);
    }
  }
}

TEST(Numbers, StrToIntReadsDigitsAfterLeadingBlanksAndSign) {
  const IntCase cases[] = {
      {u"0", true, 0},
      {u"42", true, 42},
      {u"   42", true, 42},
      {u"+7", true, 7},
      {u"-7", true, -7},
      {u"007", true, 7},
      {u"2147483647", true, 2147483647},
      {u"-2147483648", true, -2147483648LL},
      {u"2147483648", false, 0},
      {u"-2147483649", false, 0},
      {u"99999999999999999999999", false, 0},
      {u"", false, 0},
      {u" ", false, 0},
      {u"+", false, 0},
      {u"-", false, 0},
      {u"42 ", false, 0},
      {u"4 2", false, 0},
      {u"\t42", false, 0},
      {u"12a", false, 0},
      {u"1.0", false, 0},
      {u"1,0", false, 0},
      {u"$1F", true, 31},  // hexadecimal, as below
      {u"--1", false, 0},
      {u"\uFF11", false, 0},  // a full-width digit is not a digit here
  };
  ExpectIntCases(cases);
}

TEST(Numbers, StrToIntReadsHexadecimalAsTheTypesBitPattern) {
  const IntCase cases[] = {
      {u"$FF", true, 255},
      {u"0xFF", true, 255},
      {u"xFF", true, 255},
      {u"0XfF", true, 255},
      {u"X0a", true, 10},
      {u"  $5A", true, 90},
      {u"-$10", true, -16},
      {u"$7FFFFFFF", true, 2147483647},
      {u"$80000000", true, -2147483648LL},
      {u"$FFFFFFFF", true, -1},
      {u"$00000000FF", true, 255},  // leading zeros do not count against the width
      {u"$100000000", false, 0},
      {u"$", false, 0},
      {u"0x", false, 0},
      {u"$FG", false, 0},
      {u"$ FF", false, 0},
      {u"$-1", false, 0},
      {u"0xFF ", false, 0},
      {u"00xFF", false, 0},
  };
  ExpectIntCases(cases);
  // 64 bits wide for StrToInt64.
  EXPECT_EQ(StrToInt64(u"$FFFFFFFF"), 4294967295LL);
  EXPECT_EQ(StrToInt64(u"0x7FFFFFFFFFFFFFFF"), std::numeric_limits<Int64>::max());
  EXPECT_EQ(StrToInt64(u"$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(StrToInt64Def(u"$10000000000000000", 7), 7);
}

TEST(Numbers, StrToIntErrorNamesTheText) {
  try {
    StrToInt(u"12a");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'12a' is not a valid integer value");
  }
  try {
    // This is one more than the largest Int64, so it fails for its size although it has digits
    // alone, and it must still be quoted in full in the message.
    StrToInt64(u"9223372036854775808");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'9223372036854775808' is not a valid integer value");
  }
}

TEST(Numbers, StrToInt64CoversTheWholeRange) {
  EXPECT_EQ(StrToInt64(u"9223372036854775807"), std::numeric_limits<Int64>::max());
  EXPECT_EQ(StrToInt64(u"-9223372036854775808"), std::numeric_limits<Int64>::min());
  // Nine thousand million does not fit in 32 bits, so this fails if the 64-bit function goes
  // through the narrower one.
  EXPECT_EQ(StrToInt64(u" 9000000000"), 9000000000LL);
  Int64 v = 0;
  EXPECT_FALSE(TryStrToInt64(u"-9223372036854775809", v));
  EXPECT_EQ(StrToInt64Def(u"x", -3), -3);
}

struct FloatTextCase {
  Extended value;
  StringView spanish;
  StringView invariant;
};

// Output is rounded to 15 significant digits and trailing zeros are dropped. Whole numbers stay in
// plain notation up to 15 digits, so 123456789012345 is written out while 1e15, with 16, turns to
// exponent form. On the small side 0.00001 is still plain and 0.0000015 becomes 1.5E-6. Negative
// zero loses its sign.
TEST(Numbers, FloatToStrGeneralFormat) {
  const FloatTextCase cases[] = {
      {0, u"0", u"0"},
      {1234.5, u"1234,5", u"1234.5"},
      {-2.5, u"-2,5", u"-2.5"},
      {100, u"100", u"100"},
      {0.1, u"0,1", u"0.1"},
      {0.1 + 0.2, u"0,3", u"0.3"},  // 0.30000000000000004 shows 15 digits
      {1.0 / 3, u"0,333333333333333", u"0.333333333333333"},
      {2.0 / 3, u"0,666666666666667", u"0.666666666666667"},
      {123456789012345.0, u"123456789012345", u"123456789012345"},
      {1e15, u"1E15", u"1E15"},
      {1234567890123456.0, u"1,23456789012346E15", u"1.23456789012346E15"},
      {1e100, u"1E100", u"1E100"},
      {0.00001, u"0,00001", u"0.00001"},
      {0.0000015, u"1,5E-6", u"1.5E-6"},
      {-1.5e-7, u"-1,5E-7", u"-1.5E-7"},
      {-0.0, u"0", u"0"},
      {std::numeric_limits<Extended>::quiet_NaN(), u"NAN", u"NAN"},
      {std::numeric_limits<Extended>::infinity(), u"INF", u"INF"},
      {-std::numeric_limits<Extended>::infinity(), u"-INF", u"-INF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStr(c.value, kSpanish), c.spanish);
    EXPECT_EQ(FloatToStr(c.value, kInvariant), c.invariant);
  }
}

struct ParseCase {
  StringView text;
  bool valid;
  Extended value;
};

TEST(Numbers, StrToFloatReadsTheSettingsSeparator) {
  const ParseCase cases[] = {
      {u"1234,5", true, 1234.5L},
      {u"  1,5  ", true, 1.5L},
      {u"-,5", true, -0.5L},
      {u"+3", true, 3},
      {u"7,", true, 7},
      {u"1e3", true, 1000},
      {u"1,5E-2", true, 0.015L},
      {u"2E+2", true, 200},
      {u"0", true, 0},
      {u"1e-5000", true, 0},  // below the smallest subnormal reads as zero
      // Subnormals are representable and read as the nearest one, not as zero.
      {u"1e-4940", true, 1e-4940L},
      {u"-3,6451995318824746E-4951", true, -std::numeric_limits<Extended>::denorm_min()},
      {u"1e-4960", true, 0},   // under half the smallest subnormal
      {u"1234.5", false, 0},   // a point is not the separator here
      {u"1.234,5", false, 0},  // nor is grouping accepted
      {u"", false, 0},
      {u"  ", false, 0},
      {u",", false, 0},
      {u"abc", false, 0},
      {u"1,5,", false, 0},
      {u"1e", false, 0},
      {u"1e+", false, 0},
      {u"e5", false, 0},
      {u"1 5", false, 0},
      {u"1e5000", false, 0},
      {u"NAN", false, 0},
  };
  for (const auto& c : cases) {
    Extended v = -1;
    EXPECT_EQ(TryStrToFloat(c.text, v, kSpanish), c.valid) << String(c.text).size();
    if (c.valid) {
      EXPECT_EQ(v, c.value);
    } else {
      EXPECT_THROW(StrToFloat(c.text, kSpanish), EConvertError);
      EXPECT_EQ(StrToFloatDef(c.text, 9, kSpanish), 9);
    }
  }
  EXPECT_EQ(StrToFloat(u"1234.5", kInvariant), 1234.5L);
}

TEST(Numbers, StrToFloatIsCorrectlyRoundedAndErrorNamesTheText) {
  // The nearest Extended, not a product of rounded powers of ten.
  EXPECT_EQ(StrToFloat(u"0,1", kSpanish), 0.1L);
  // This integer needs 56 significant bits, more than the 53 of a double, so where long double is
  // wider a detour through double would change its last digits.
  EXPECT_EQ(StrToFloat(u"123456789012345678", kSpanish), 123456789012345678.0L);
  // The smallest normal double: the parsed value must still narrow to exactly this number at the
  // edge of the range.
  EXPECT_EQ(static_cast<double>(StrToFloat(u"2,2250738585072014E-308", kSpanish)), 2.2250738585072014e-308);
  try {
    StrToFloat(u"12;5", kSpanish);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'12;5' is not a valid floating point value");
  }
}

TEST(Numbers, FloatTextRoundTripsFifteenDigits) {
  const double values[] = {1234.5, -0.001, 3.14159265358979, 1e-300, 6.02214076e23, 999999999999999.0};
  for (const double v : values) {
    const double back = static_cast<double>(StrToFloat(FloatToStr(v, kSpanish), kSpanish));
    // Text keeps 15 significant digits, so the last bits of a double may be lost and exact
    // equality cannot be asked for. The tolerance scales with the value: for 1234.5 it is about
    // 1.2e-11.
    EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << v;
  }
}

// A Currency counts ten-thousandths, so 12345000 is 1234.5 and -1 is -0.0001. Trailing zeros go,
// and so does the separator when no decimals remain. The two Int64 limits have more digits than a
// double can carry, so they come out right only without floating point.
TEST(Numbers, CurrToStrIsExact) {
  EXPECT_EQ(CurrToStr(Currency{12345000}, kSpanish), u"1234,5");
  EXPECT_EQ(CurrToStr(Currency{120000}, kSpanish), u"12");
  EXPECT_EQ(CurrToStr(Currency{-1}, kSpanish), u"-0,0001");
  EXPECT_EQ(CurrToStr(Currency{0}, kSpanish), u"0");
  EXPECT_EQ(CurrToStr(Currency{std::numeric_limits<Int64>::min()}, kInvariant), u"-922337203685477.5808");
  EXPECT_EQ(CurrToStr(Currency{std::numeric_limits<Int64>::max()}, kInvariant), u"922337203685477.5807");
}

// The scaled field is the amount times 10000, the form in which Currency stores it.
struct CurrCase {
  StringView text;
  bool valid;
  Int64 scaled;
};

// Rounding has to work on the decimal digits: 1234,56785 scales to 12345678.5, a tie that goes
// away from zero to 12345679, and a binary approximation could fall on the wrong side of it. The
// exponent counts before rounding, so 1,5e-4 scales to 1.5 and gives 2. The negative limit reaches
// one step further than the positive one, hence ,5808 is valid only with a minus sign.
TEST(Numbers, StrToCurrRoundsToFourDecimalsInDecimal) {
  const CurrCase cases[] = {
      {u"1234,5", true, 12345000},
      {u"1234,56785", true, 12345679},  // half away from zero, exactly
      {u"-1234,56785", true, -12345679},
      {u"0,00005", true, 1},
      {u"0,00004999", true, 0},
      {u"1e3", true, 10000000},
      {u"1,5e-4", true, 2},
      {u"0e400", true, 0},
      {u"922337203685477,5807", true, std::numeric_limits<Int64>::max()},
      {u"-922337203685477,5808", true, std::numeric_limits<Int64>::min()},
      {u"922337203685477,5808", false, 0},
      {u"1e20", false, 0},
      {u"abc", false, 0},
      {u"1.5", false, 0},
  };
  for (const auto& c : cases) {
    Currency v{-7};
    EXPECT_EQ(TryStrToCurr(c.text, v, kSpanish), c.valid) << String(c.text).size();
    if (c.valid) {
      EXPECT_EQ(v.scaled, c.scaled);
    } else {
      EXPECT_THROW(StrToCurr(c.text, kSpanish), EConvertError);
    }
  }
}

TEST(Numbers, DoubleAndCurrencyConversions) {
  EXPECT_EQ(DoubleToCurrency(1.5).scaled, 15000);
  EXPECT_EQ(DoubleToCurrency(1.23456).scaled, 12346);
  EXPECT_EQ(DoubleToCurrency(-1.23456).scaled, -12346);
  EXPECT_EQ(DoubleToCurrency(0.00005).scaled, 1);  // the double lies just above the tie
  // Scaled, this is still inside Int64; the value 922337203685477.6 below is past the largest
  // amount, which ends in .5807, and must raise instead of wrapping.
  EXPECT_EQ(DoubleToCurrency(-922337203685477.0).scaled, -9223372036854770000LL);
  EXPECT_THROW(DoubleToCurrency(1e300), EInvalidOp);
  EXPECT_THROW(DoubleToCurrency(std::numeric_limits<double>::quiet_NaN()), EInvalidOp);
  EXPECT_THROW(DoubleToCurrency(922337203685477.6), EInvalidOp);
  EXPECT_EQ(CurrencyToDouble(Currency{12345}), 1.2345);
  EXPECT_EQ(CurrencyToDouble(Currency{-5}), -0.0005);
  // 12345.6789 has no exact double, so the way back depends on rounding to the nearest
  // ten-thousandth rather than cutting off.
  EXPECT_EQ(DoubleToCurrency(CurrencyToDouble(Currency{123456789})).scaled, 123456789);
}

}  // namespace
