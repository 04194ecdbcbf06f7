// Numeric rounding and formatting of the general library. The expected values are exact where
// the width of a step decides the result (single-precision powers of ten, 64-bit quotients).
#include <gtest/gtest.h>

#include <cmath>

#include "library/UGnLibre.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/utf.h"

namespace {

using rtl::Extended;

// Twenty-one significant digits are enough to tell neighbouring 64-bit-mantissa values apart, so a
// failed exact comparison prints two visibly different numbers.
std::string Show(Extended v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.21Lg", v);
  return buf;
}

// The format settings are shared by the whole process. Each test starts from a saved copy that is
// put back afterwards, so a test may change the separators without affecting the next one.
class Numbers : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = rtl::FormatSettings(); }
  void TearDown() override { rtl::FormatSettings() = saved_; }

  TDtmGnLibre lib;
  rtl::TFormatSettings saved_;
};

// The number is counted in steps of 10^power, and the count is multiplied back by that step. The
// expected values agree with adding half a step and cutting toward zero: 1250 / 100 + 0.5 = 13
// gives 1300, while -2.5 + 0.5 gives -2.
TEST_F(Numbers, RedondearFloatUsesASinglePrecisionPower) {
  // Widening the float keeps its single-precision error. The expected 101 steps therefore come to
  // 1.00999997742 and not 1.01, and the comparison below can be exact.
  const Extended hundredth = static_cast<Extended>(0.01f);  // 0.0099999997764825820922851562
  struct Case {
    Extended number;
    rtl::SmallInt power;
    Extended want;
  } cases[] = {
      {1250, 2, 1300}, {1249, 2, 1200},
      {2.5L, 0, 3},    {-2.7L, 0, -2},
      {-2.5L, 0, -2},  {1.005L, -2, 101 * hundredth},  // a 64-bit 0.01 would give 1.00
      {0, 3, 0},       {1234.5678L, -1, 12346 * static_cast<Extended>(0.1f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.number) + " 10^" + std::to_string(c.power));
    EXPECT_EQ(lib.RedondearFloat(c.number, c.power), c.want) << Show(lib.RedondearFloat(c.number, c.power));
  }
  EXPECT_NEAR(static_cast<double>(lib.RedondearFloat(1.005L, -2)), 1.0099999774, 1e-10);
}

// Single precision reaches from about 1.4e-45 to 3.4e38, so both powers leave it. The number 0 is
// tried too because 0 / 0 is undefined rather than infinite, and it must raise the same class.
TEST_F(Numbers, RedondearFloatWithAPowerOutOfSingleRangeIsAMathError) {
  EXPECT_THROW(lib.RedondearFloat(5, -50), rtl::EMathError);  // 1e-50 is 0 in single precision
  EXPECT_THROW(lib.RedondearFloat(5, 39), rtl::EMathError);   // 1e39 is infinite
  EXPECT_THROW(lib.RedondearFloat(0, -50), rtl::EMathError);
}

// The quotient by the unit is rounded and multiplied back: 1234 / 100 = 12.34 becomes 13 going up
// and 12 going down. An exact multiple such as 1200 stays put. In the rows with a negative
// quotient, whether from the number or from the unit, the value returns unrounded.
TEST_F(Numbers, RedondearValorDirections) {
  struct Case {
    Extended number;
    rtl::Integer unit;
    TTipoRedondeo kind;
    double want;
  } cases[] = {
      {1234, 100, trNormal, 1200},     {1234, 100, trPorArriba, 1300}, {1234, 100, trPorAbajo, 1200},
      {1250, 100, trNormal, 1300},     {1249, 100, trNormal, 1200},    {1200, 100, trPorArriba, 1200},
      {17, 5, trPorArriba, 20},        {19, 5, trPorAbajo, 15},        {-1234, 100, trPorArriba, -1234},
      {-1234, 100, trPorAbajo, -1234}, {0.3L, 1, trPorArriba, 1},      {2.5L, -1, trNormal, 2.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.number) + " / " + std::to_string(c.unit) + " kind " + std::to_string(c.kind));
    EXPECT_EQ(static_cast<double>(lib.RedondearValor(c.number, c.unit, c.kind)), c.want);
  }
}

// Doubles next to 1 are 2^-52 apart, so 1 + 2^-60 becomes exactly 1 and rounding up has nothing to
// lift. Had the quotient kept its extended width, the result would be 2.
TEST_F(Numbers, RedondearValorKeepsTheQuotientAsADouble) {
  // A fraction below double precision is gone before the direction is applied.
  EXPECT_EQ(lib.RedondearValor(1 + std::ldexp(1.0L, -60), 1, trPorArriba), 1.0L);
  // An unrounded quotient comes back through its 64-bit value: -1/3 times 3 is not -1.
  const Extended r = lib.RedondearValor(-1, 3, trNormal);
  // The double nearest 1/3, times 3, is 1 - 2^-54. Extended precision can hold that, whereas a
  // product taken in double would round to 1 and hide the difference.
  EXPECT_EQ(r, 3.0L * static_cast<Extended>(-1.0 / 3.0));
  EXPECT_NE(r, -1.0L);
}

// 5 / 0 is infinite and 0 / 0 is undefined, yet callers have a single exception class to catch.
TEST_F(Numbers, RedondearValorWithAZeroUnitIsAMathError) {
  EXPECT_THROW(lib.RedondearValor(5, 0, trNormal), rtl::EMathError);
  EXPECT_THROW(lib.RedondearValor(0, 0, trPorArriba), rtl::EMathError);
}

TEST_F(Numbers, RedondearVenezRoundsTheThirdDecimalFirst) {
  struct Case {
    Extended number, want;
  } cases[] = {
      {1.2344L, 1.23L},   {1.2346L, 1.24L}, {1.2349L, 1.24L}, {1.235L, 1.24L},
      {10.996L, 11.0L},   {0.0049L, 0.01L}, {0.0044L, 0.0L},  {-1.236L, -1.24L},
      {-1.2349L, -1.23L}, {7.0L, 7.0L},     {2.5L, 2.5L},     {99.9951L, 100.0L},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lib.RedondearVenez(c.number), c.want)
        << Show(c.number) << " gave " << Show(lib.RedondearVenez(c.number));
  }
}

// These inputs are exact in binary, so each is a true tie, and ties go away from zero: -3.25 gives
// -3.3.
TEST_F(Numbers, FormatearFloatRoundsToWhatThePatternShows) {
  EXPECT_DOUBLE_EQ(static_cast<double>(lib.FormatearFloat(u"0.00", 2.125L)), 2.13);
  EXPECT_DOUBLE_EQ(static_cast<double>(lib.FormatearFloat(u"0", 1234.5L)), 1235);
  EXPECT_DOUBLE_EQ(static_cast<double>(lib.FormatearFloat(u"0.0", -3.25L)), -3.3);
}

// The number is formatted and the text is then converted back, so a pattern that adds grouping or
// a literal unit leaves text that is no number.
TEST_F(Numbers, FormatearFloatFailsWhenTheTextDoesNotReadBack) {
  EXPECT_THROW(lib.FormatearFloat(u"#,##0.00", 1234.5L), rtl::EConvertError);
  EXPECT_THROW(lib.FormatearFloat(u"0.00 \"kg\"", 3.5L), rtl::EConvertError);
}

// Text is converted with the local decimal comma, so "2,5" counts as a number. The default 7 goes
// through the same pattern as a real value.
TEST_F(Numbers, FormatFloatDefFallsBackForNonNumbers) {
  EXPECT_EQ(lib.FormatFloatDef(u"0.00", ole::Variant(1.5), 7), u"1,50");
  EXPECT_EQ(lib.FormatFloatDef(u"0.00", ole::Variant(rtl::String(u"2,5")), 7), u"2,50");
  EXPECT_EQ(lib.FormatFloatDef(u"0.00", ole::Variant(rtl::String(u"abc")), 7), u"7,00");
  EXPECT_EQ(lib.FormatFloatDef(u"0.00", ole::Variant::Null(), 7), u"7,00");
  // The separator is read at the time of the call, so the change shows in the very next result.
  rtl::FormatSettings().DecimalSeparator = u'.';
  EXPECT_EQ(lib.FormatFloatDef(u"0.00", ole::Variant(1.5), 7), u"1.50");
}

TEST_F(Numbers, FStFormatearFlotanteAlwaysWritesAPoint) {
  EXPECT_EQ(lib.FStFormatearFlotante(1234.5L), u"1234.5");
  EXPECT_EQ(lib.FStFormatearFlotante(-0.25L), u"-0.25");
  EXPECT_EQ(lib.FStFormatearFlotante(12), u"12");
  // With the separators swapped, a grouped result would show a comma in 1234.5.
  rtl::FormatSettings().DecimalSeparator = u'.';
  rtl::FormatSettings().ThousandSeparator = u',';
  EXPECT_EQ(lib.FStFormatearFlotante(1234.5L), u"1234.5");
}

// The separator may be any text, even empty, which turns 12.05 into "1205". A fraction is padded
// to the requested decimals, but a whole number gets a single zero: 12 with 2 decimals is "12,0".
TEST_F(Numbers, FormatearNumero) {
  struct Case {
    Extended number;
    const char16_t* separator;
    rtl::SmallInt decimals;
    const char16_t* want;
  } cases[] = {
      {12.34L, u",", 2, u"12,34"},
      {12.7L, u".", 2, u"12.70"},
      {12.05L, u"", 2, u"1205"},
      {12, u",", 2, u"12,0"},
      {1234.5L, u",", 3, u"1234,500"},
      {7.125L, u".", 2, u"7.13"},
      {0.5L, u" y ", 1, u"0 y 5"},
      {3.1415926L, u",", 4, u"3,1416"},
      // A fraction that rounds to a whole unit carries into the integral digits.
      {0.999L, u",", 2, u"1,00"},
      {9.9999L, u",", 2, u"10,00"},
      {19.96L, u".", 1, u"20.0"},
      // One leading minus sign and the digits of the absolute value.
      {-12.34L, u",", 2, u"-12,34"},
      {-0.5L, u",", 1, u"-0,5"},
      {-7.125L, u".", 2, u"-7.13"},
      {-0.999L, u",", 2, u"-1,00"},
      {-12, u",", 2, u"-12,0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.number) + " decimals " + std::to_string(c.decimals));
    EXPECT_EQ(lib.FormatearNumero(c.number, c.separator, c.decimals), c.want)
        << rtl::ToUtf8(lib.FormatearNumero(c.number, c.separator, c.decimals));
  }
}

// Text counts when it converts under the local settings, hence the decimal comma. Empty text and
// Null are not numbers.
TEST_F(Numbers, EsNumeroFollowsTheVariantConversion) {
  EXPECT_TRUE(lib.EsNumero(ole::Variant(5)));
  EXPECT_TRUE(lib.EsNumero(ole::Variant(2.5)));
  EXPECT_TRUE(lib.EsNumero(ole::Variant(rtl::String(u"1,5"))));
  EXPECT_TRUE(lib.EsNumero(ole::Variant(rtl::String(u"12"))));
  EXPECT_FALSE(lib.EsNumero(ole::Variant(rtl::String(u"abc"))));
  EXPECT_FALSE(lib.EsNumero(ole::Variant(rtl::String(u""))));
  EXPECT_FALSE(lib.EsNumero(ole::Variant::Null()));
}

// The result runs from the larger lower bound to the smaller upper bound, whichever range is given
// first.
TEST_F(Numbers, IntersecRangNum) {
  using ole::Variant;
  auto r = lib.IntersecRangNum(Variant(1), Variant(10), Variant(5), Variant(20));
  EXPECT_EQ(r[0].AsInteger(), 5);
  EXPECT_EQ(r[1].AsInteger(), 10);

  r = lib.IntersecRangNum(Variant(5), Variant(20), Variant(1), Variant(10));
  EXPECT_EQ(r[0].AsInteger(), 5);
  EXPECT_EQ(r[1].AsInteger(), 10);

  // Bounds are inclusive, so ranges that only touch share one value.
  r = lib.IntersecRangNum(Variant(1), Variant(5), Variant(5), Variant(9));
  EXPECT_EQ(r[0].AsInteger(), 5);
  EXPECT_EQ(r[1].AsInteger(), 5);

  r = lib.IntersecRangNum(Variant(1.5), Variant(4.25), Variant(2), Variant(9));
  EXPECT_EQ(r[0].AsDouble(), 2);
  EXPECT_EQ(r[1].AsDouble(), 4.25);

  // The bounds would be 6 and 4. A crossed pair is reported as two Nulls, never as a reversed
  // range.
  r = lib.IntersecRangNum(Variant(1), Variant(4), Variant(6), Variant(9));
  EXPECT_TRUE(r[0].IsNull());
  EXPECT_TRUE(r[1].IsNull());
}

}  // namespace
