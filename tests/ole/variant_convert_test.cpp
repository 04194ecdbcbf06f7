#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ole/variant_test_support.h"
#include "platform/ole/variant.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/utf.h"

using namespace ole;
using rtl::Currency;
using rtl::Int64;
using rtl::SmallInt;

namespace {

// One row of a conversion table. The error field selects the kind of row: when it is empty the
// result is compared with expected, otherwise the conversion must throw and expected is not looked
// at.
struct Conversion {
  const char* name;
  Variant source;
  TVarType target;
  Variant expected;   // when error is empty
  std::string error;  // "EClass: message"
};

// Builds a row that must succeed. The variants are taken by value and moved into the row, so plain
// literals can be passed and convert implicitly.
Conversion To(const char* name, Variant source, TVarType target, Variant expected) {
  return {name, std::move(source), target, std::move(expected), ""};
}
// Builds a row that must throw. Its expected value stays Unassigned and serves only to fill the
// field.
Conversion Fails(const char* name, Variant source, TVarType target, std::string error) {
  return {name, std::move(source), target, Variant(), std::move(error)};
}

// Text of the error for a value that has no reading in the target type, such as "abc" as Integer
// or Null as Double. The names must be spelled as the library shows them, for example "OleStr" for
// text.
std::string CastError(const std::string& from, const std::string& to) {
  return "EVariantTypeCastError: Could not convert variant of type (" + from + ") into type (" + to + ")";
}
// Text of the error for a value that was understood but does not fit the target: 70000 as Smallint
// overflows, whereas "abc" as Smallint would be a cast error.
std::string Overflow(const std::string& from, const std::string& to) {
  return "EVariantOverflowError: Overflow while converting variant of type (" + from + ") into type (" + to +
         ")";
}

// Takes the amount already multiplied by 10000, so Cy(12345600) is 1234.56 and Cy(1) is 0.0001.
Currency Cy(Int64 scaled) { return Currency{scaled}; }

// Runs each row under the same settings. The checks are non-fatal and traced by row name, so one
// run reports all the rows that fail.
void RunMatrix(const std::vector<Conversion>& rows, const rtl::TFormatSettings& fs) {
  for (const Conversion& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.error.empty()) {
      Variant result;
      // The assignment happens inside the lambda, so a conversion that throws leaves result
      // Unassigned and the message shows up in place of "no error".
      EXPECT_EQ(ErrorOf([&] { result = VarAsType(row.source, row.target, fs); }), "no error");
      // The operator == would not do here, since it holds 10 and 10.0 equal and could not tell an
      // Integer result from a Double one.
      EXPECT_PRED2(Identical, result, row.expected);
    } else {
      // Class and message are compared together. A conversion that wrongly succeeds yields "no
      // error" and so fails the row.
      EXPECT_EQ(ErrorOf([&] { VarAsType(row.source, row.target, fs); }), row.error);
    }
  }
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const Int64 kInt64Max = std::numeric_limits<Int64>::max();

}  // namespace

TEST(VariantConversion, MatrixWithSpanishSettings) {
  const rtl::TFormatSettings spanish;  // decimal comma, dd/mm/yyyy
  const std::vector<Conversion> rows = {
      // Unassigned reads as zero, empty text or False.
      To("empty to smallint", Variant(), varSmallint, SmallInt(0)),
      To("empty to integer", Variant(), varInteger, 0),
      To("empty to int64", Variant(), varInt64, Int64(0)),
      To("empty to double", Variant(), varDouble, 0.0),
      To("empty to currency", Variant(), varCurrency, Cy(0)),
      To("empty to date", Variant(), varDate, VarFromDateTime(0)),
      To("empty to boolean", Variant(), varBoolean, false),
      To("empty to string", Variant(), varOleStr, u""),
      // Null converts to nothing but Null.
      Fails("null to smallint", Variant::Null(), varSmallint, CastError("Null", "Smallint")),
      Fails("null to integer", Variant::Null(), varInteger, CastError("Null", "Integer")),
      Fails("null to int64", Variant::Null(), varInt64, CastError("Null", "Int64")),
      Fails("null to double", Variant::Null(), varDouble, CastError("Null", "Double")),
      Fails("null to currency", Variant::Null(), varCurrency, CastError("Null", "Currency")),
      Fails("null to date", Variant::Null(), varDate, CastError("Null", "Date")),
      Fails("null to boolean", Variant::Null(), varBoolean, CastError("Null", "Boolean")),
      Fails("null to string", Variant::Null(), varOleStr, CastError("Null", "OleStr")),
      To("null to null", Variant::Null(), varNull, Variant::Null()),
      // Integers widen freely and narrow only within range.
      To("smallint to integer", SmallInt(-5), varInteger, -5),
      To("smallint to double", SmallInt(-5), varDouble, -5.0),
      To("smallint to currency", SmallInt(-5), varCurrency, Cy(-50000)),
      To("smallint to string", SmallInt(-5), varOleStr, u"-5"),
      To("smallint to boolean", SmallInt(-5), varBoolean, true),
      To("integer 32767 to smallint", 32767, varSmallint, SmallInt(32767)),
      To("integer -32768 to smallint", -32768, varSmallint, SmallInt(-32768)),
      Fails("integer 70000 to smallint", 70000, varSmallint, Overflow("Integer", "Smallint")),
      Fails("integer -32769 to smallint", -32769, varSmallint, Overflow("Integer", "Smallint")),
      To("integer 0 to boolean", 0, varBoolean, false),
      To("integer to date", 45356, varDate, VarFromDateTime(45356)),
      To("int64 to double", Int64(3000000000), varDouble, 3e9),
      To("int64 to string", Int64(3000000000), varOleStr, u"3000000000"),
      Fails("int64 to integer", Int64(3000000000), varInteger, Overflow("Int64", "Integer")),
      To("int64 at the currency limit", Int64(922337203685477), varCurrency, Cy(9223372036854770000)),
      Fails("int64 beyond currency", kInt64Max, varCurrency, Overflow("Int64", "Currency")),
      // Reals round to the nearest integer, exact ties to even.
      To("2.5 to integer", 2.5, varInteger, 2),
      To("3.5 to integer", 3.5, varInteger, 4),
      To("-2.5 to integer", -2.5, varInteger, -2),
      To("0.5 to integer", 0.5, varInteger, 0),
      To("3.99 to integer", 3.99, varInteger, 4),
      To("-2.6 to smallint", -2.6, varSmallint, SmallInt(-3)),
      To("2147483647.4 to integer", 2147483647.4, varInteger, 2147483647),
      Fails("2147483647.5 to integer", 2147483647.5, varInteger, Overflow("Double", "Integer")),
      To("-2147483648.5 to integer", -2147483648.5, varInteger, -2147483647 - 1),
      To("-2^63 to int64", -9223372036854775808.0, varInt64, std::numeric_limits<Int64>::min()),
      Fails("2^63 to int64", 9223372036854775808.0, varInt64, Overflow("Double", "Int64")),
      Fails("nan to integer", kNaN, varInteger, Overflow("Double", "Integer")),
      To("double to currency rounds to four decimals", 1.23456, varCurrency, Cy(12346)),
      To("negative double to currency", -1.23454, varCurrency, Cy(-12345)),
      Fails("huge double to currency", 1e300, varCurrency, Overflow("Double", "Currency")),
      Fails("nan to currency", kNaN, varCurrency, Overflow("Double", "Currency")),
      To("double to string", 1234.5, varOleStr, u"1234,5"),
      To("double 0 to boolean", 0.0, varBoolean, false),
      To("double 0.1 to boolean", 0.1, varBoolean, true),
      To("double to date", 45356.75, varDate, VarFromDateTime(45356.75)),
      // Currency keeps four decimals and rounds to integers with ties to even.
      To("currency to integer", Cy(12345600), varInteger, 1235),
      To("currency 2.5 to integer", Cy(25000), varInteger, 2),
      To("currency 3.5 to integer", Cy(35000), varInteger, 4),
      To("currency -2.5 to integer", Cy(-25000), varInteger, -2),
      To("currency -2.5001 to integer", Cy(-25001), varInteger, -3),
      To("currency to double", Cy(12345600), varDouble, 1234.56),
      To("currency to string", Cy(12345600), varOleStr, u"1234,56"),
      To("currency to boolean", Cy(1), varBoolean, true),
      Fails("currency to smallint", Cy(400000000), varSmallint, Overflow("Currency", "Smallint")),
      // Dates are day serials.
      To("date to integer", VarFromDateTime(45356.75), varInteger, 45357),
      To("date to double", VarFromDateTime(45356.75), varDouble, 45356.75),
      To("date to string", VarFromDateTime(45356), varOleStr, u"05/03/2024"),
      To("date and time to string", VarFromDateTime(45356.75), varOleStr, u"05/03/2024 18:00:00"),
      // A whole part of zero is a time of day alone: no date 30/12/1899 in front.
      To("time alone to string", VarFromDateTime(0.5), varOleStr, u"12:00:00"),
      To("day serial zero to string", VarFromDateTime(0), varOleStr, u"00:00:00"),
      To("time before day zero to string", VarFromDateTime(-0.25), varOleStr, u"06:00:00"),
      To("first day to string", VarFromDateTime(1.5), varOleStr, u"31/12/1899 12:00:00"),
      To("day before day zero to string", VarFromDateTime(-1.25), varOleStr, u"29/12/1899 06:00:00"),
      // Booleans are -1 and 0.
      To("true to integer", true, varInteger, -1),
      To("true to smallint", true, varSmallint, SmallInt(-1)),
      To("true to double", true, varDouble, -1.0),
      To("true to currency", true, varCurrency, Cy(-10000)),
      To("false to integer", false, varInteger, 0),
      To("true to string", true, varOleStr, u"True"),
      To("false to string", false, varOleStr, u"False"),
      // Text is read in the settings' formats.
      To("text to integer", u"42", varInteger, 42),
      To("text to smallint", u"-42", varSmallint, SmallInt(-42)),
      To("text to int64", u"9000000000", varInt64, Int64(9000000000)),
      // Hexadecimal as StrToInt reads it, a bit pattern of the target's width.
      To("hex text to integer", u"$FF", varInteger, 255),
      To("0x text to integer", u"0xff", varInteger, 255),
      To("x text to smallint", u"X7F", varSmallint, SmallInt(127)),
      To("full hex pattern to integer", u"$FFFFFFFF", varInteger, -1),
      To("hex text to int64", u"$FFFFFFFFFF", varInt64, Int64(0xFFFFFFFFFF)),
      Fails("hex beyond smallint", u"$FFFF", varSmallint, Overflow("OleStr", "Smallint")),
      Fails("bad hex digit", u"$FG", varInteger, CastError("OleStr", "Integer")),
      To("text to double", u"1234,5", varDouble, 1234.5),
      To("real text to integer rounds", u"3,7", varInteger, 4),
      To("real text tie to even", u"1234,5", varInteger, 1234),
      To("real text tie up to even", u"1235,5", varInteger, 1236),
      To("text to currency", u"1234,5678", varCurrency, Cy(12345678)),
      To("text to date", u"05/03/2024", varDate, VarFromDateTime(45356)),
      To("text true to boolean", u"true", varBoolean, true),
      To("text FALSE to boolean", u"FALSE", varBoolean, false),
      To("text 0 to boolean", u"0", varBoolean, false),
      To("text number to boolean", u"2,5", varBoolean, true),
      Fails("text to integer", u"abc", varInteger, CastError("OleStr", "Integer")),
      Fails("empty text to integer", u"", varInteger, CastError("OleStr", "Integer")),
      Fails("text to double", u"abc", varDouble, CastError("OleStr", "Double")),
      Fails("text to currency", u"abc", varCurrency, CastError("OleStr", "Currency")),
      Fails("text to date", u"abc", varDate, CastError("OleStr", "Date")),
      Fails("impossible date", u"31/02/2024", varDate, CastError("OleStr", "Date")),
      Fails("text to boolean", u"sí", varBoolean, CastError("OleStr", "Boolean")),
      Fails("text beyond smallint", u"70000", varSmallint, Overflow("OleStr", "Smallint")),
      Fails("text beyond int64", u"99999999999999999999", varInt64, Overflow("OleStr", "Int64")),
      Fails("text beyond currency", u"1E30", varCurrency, Overflow("OleStr", "Currency")),
      // Arrays convert to no scalar.
      Fails("array to integer", VarArrayOf({1}), varInteger, CastError("Array Variant", "Integer")),
      Fails("array to string", VarArrayOf({1}), varOleStr, CastError("Array Variant", "OleStr")),
      Fails("array to boolean", VarArrayOf({1}), varBoolean, CastError("Array Variant", "Boolean")),
      // Targets a variant cannot become.
      Fails("to an array type", 1, varArray | varVariant,
            "EVariantTypeCastError: Invalid variant type conversion"),
      Fails("to a by-reference type", 1, varByRef | varInteger,
            "EVariantTypeCastError: Invalid variant type conversion"),
      Fails("to single", 1, varSingle, CastError("Integer", "Single")),
  };
  RunMatrix(rows, spanish);
}

// The same values as in the Spanish table, now with a decimal point, show that both reading and
// writing use the settings passed in. Code that fell back on the process-wide decimal comma would
// fail these rows.
TEST(VariantConversion, TextFollowsTheSettingsGiven) {
  const rtl::TFormatSettings invariant = rtl::TFormatSettings::Invariant();
  RunMatrix(
      {
          To("point decimal text to double", u"1234.5", varDouble, 1234.5),
          To("double to point decimal text", 1234.5, varOleStr, u"1234.5"),
          To("currency to point decimal text", Cy(12345600), varOleStr, u"1234.56"),
      },
      invariant);
}

TEST(VariantConversion, ConversionErrorsAreVariantErrors) {
  // Callers such as a date test catch the variant family, not the exact class.
  EXPECT_THROW(Variant::Null().AsDouble(), rtl::EVariantTypeCastError);
  // 70000 exceeds the Smallint maximum of 32767, so this is the overflow branch of the family,
  // while the text below fails as a cast. Both must be catchable as EVariantError.
  EXPECT_THROW(Variant(70000).AsSmallInt(), rtl::EVariantError);
  EXPECT_THROW(Variant(u"x").AsDateTime(), rtl::EVariantError);
}

// Where long double is wider than double, 0.1L and 0.1 are different numbers. The text must then
// be parsed straight to long double, because a detour through double would lose the extra digits
// and miss 0.1L.
TEST(VariantConversion, ExtendedKeepsTheFullPrecisionOfText) {
  const rtl::TFormatSettings spanish;
  EXPECT_EQ(Variant(u"0,1").AsExtended(spanish), 0.1L);
  EXPECT_EQ(Variant(u"0,1").AsDouble(spanish), 0.1);
  // Currency{1} is one ten-thousandth. The division has to be done in long double to match this
  // expected value exactly.
  EXPECT_EQ(Variant(Currency{1}).AsExtended(spanish), 1.0L / 10000);
  // An extended value is held as a double.
  EXPECT_EQ(Variant(0.1L).VarType(), varDouble);
  // Storing 0.1L rounds it to the nearest double, which is the literal 0.1.
  EXPECT_EQ(Variant(0.1L).AsDouble(), 0.1);
}

TEST(VariantConversion, TextWithTimeToDateTime) {
  const rtl::TFormatSettings spanish;
  // A date-time is a day count plus a fraction of a day: 5 March 2024 is 45356, and 14:30 adds
  // 14.5 / 24, about 0.604.
  const rtl::TDateTime expected = rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(14, 30, 0, 0);
  // The fraction has no exact binary form, so a tolerance is used. 1e-9 of a day is about 0.09
  // milliseconds, far below the minute given in the text.
  EXPECT_NEAR(Variant(u"05/03/2024 14:30").AsDateTime(spanish), expected, 1e-9);
}

// VarToStr is the lenient way to text: Null gives an empty string, where AsString on the same
// value throws, as the last check shows.
TEST(VariantConversion, VarToStrGivesEmptyTextForNull) {
  EXPECT_EQ(VarToStr(Variant::Null()), u"");
  EXPECT_EQ(VarToStr(Variant()), u"");
  EXPECT_EQ(VarToStr(12), u"12");
  // The settings are given here because the expected text contains a decimal comma.
  EXPECT_EQ(VarToStr(1.5, rtl::TFormatSettings()), u"1,5");
  EXPECT_EQ(ErrorOf([] { Variant::Null().AsString(); }), CastError("Null", "OleStr"));
}

// The target varVariant accepts a value as it is, even an array, which is refused for scalar
// targets. Asking for the type a value already has also leaves it unchanged.
TEST(VariantConversion, SameTypeAndVariantTargetKeepTheValue) {
  const Variant array = VarArrayOf({1, u"x"});
  const Variant same = VarAsType(array, varVariant);
  // This check is fatal because the next one indexes element 1, which must exist.
  ASSERT_EQ(VarArrayHighBound(same), 1);
  EXPECT_PRED2(Identical, same[1], Variant(u"x"));
  EXPECT_PRED2(Identical, VarAsType(Variant(u"x"), varOleStr), Variant(u"x"));
  // Either string type code may be asked for; the result must match an ordinary text variant.
  EXPECT_PRED2(Identical, VarAsType(Variant(u"7"), varUString), Variant(u"7"));
  // Converting to varEmpty discards the value: 5 becomes Unassigned rather than raising an error.
  EXPECT_TRUE(VarAsType(5, varEmpty).IsEmpty());
}
