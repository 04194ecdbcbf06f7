// Values of the wire protocol: every tag round trips exactly, and malformed values are clear
// errors naming where they are.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "ole/variant_test_support.h"
#include "platform/datasnap/json_codec.h"
#include "same_variant.h"

namespace datasnap {
namespace {

using ole::Variant;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A value and its exact wire text, used in both directions. The name serves as the test's suffix
// and as what GoogleTest prints for the parameter.
struct TagCase {
  const char* name;
  Variant value;
  std::string json;
  friend void PrintTo(const TagCase& c, std::ostream* os) { *os << c.name; }
};

class ValueTag : public ::testing::TestWithParam<TagCase> {};

// Decoding starts from the documented text and not from the encoder's output, so an error made
// alike in both directions cannot cancel out. EXPECT lets the decoding half run even when the
// encoding half fails.
TEST_P(ValueTag, EncodesAsDocumentedAndDecodesToTheSameTypeAndValue) {
  const TagCase& c = GetParam();
  EXPECT_EQ(EncodeValue(c.value), c.json);
  const Variant back = DecodeValue(c.json);
  EXPECT_TRUE(datasnap_test::SameVariant(back, c.value)) << ::testing::PrintToString(back);
}

// Currency is an integer scaled by 10,000 and travels as text with four decimals: 123400 gives
// "12.3400", and -5 gives "-0.0005", where the sign must survive a zero integer part. Text keeps
// every digit of the 64-bit extremes, which a double with its 53-bit mantissa cannot. The smallest
// Int64 is written as a subtraction because 9223372036854775808 does not fit a signed literal.
INSTANTIATE_TEST_SUITE_P(
    EveryTag, ValueTag,
    ::testing::Values(
        TagCase{"empty", Variant(), R"({"t":"empty"})"}, TagCase{"null", Variant::Null(), R"({"t":"null"})"},
        TagCase{"i2", Variant(rtl::SmallInt{-32768}), R"({"t":"i2","v":-32768})"},
        TagCase{"i4", Variant(rtl::Integer{2147483647}), R"({"t":"i4","v":2147483647})"},
        TagCase{"i8", Variant(rtl::Int64{-9223372036854775807 - 1}),
                R"({"t":"i8","v":-9223372036854775808})"},
        TagCase{"r8", Variant(0.1), R"({"t":"r8","v":0.1})"},
        TagCase{"cy", Variant(rtl::Currency{123400}), R"({"t":"cy","v":"12.3400"})"},
        TagCase{"cyNegativeFraction", Variant(rtl::Currency{-5}), R"({"t":"cy","v":"-0.0005"})"},
        TagCase{"cyMost", Variant(rtl::Currency{std::numeric_limits<rtl::Int64>::max()}),
                R"({"t":"cy","v":"922337203685477.5807"})"},
        TagCase{"cyLeast", Variant(rtl::Currency{std::numeric_limits<rtl::Int64>::min()}),
                R"({"t":"cy","v":"-922337203685477.5808"})"},
        TagCase{"date", ole::VarFromDateTime(45291.5), R"({"t":"date","v":45291.5})"},
        TagCase{"bool", Variant(true), R"({"t":"bool","v":true})"},
        TagCase{"str", Variant(u"Liquidación \"ñ\"\n€𝄞"),
                "{\"t\":\"str\",\"v\":\"Liquidación \\\"ñ\\\"\\n€𝄞\"}"},
        TagCase{"array", ole::VarArrayOf({Variant(rtl::Integer{1}), Variant(u"a"), Variant::Null()}),
                R"({"t":"array","v":[{"t":"i4","v":1},{"t":"str","v":"a"},{"t":"null"}]})"},
        TagCase{"emptyArray", ole::VarArrayOf(std::vector<Variant>{}), R"({"t":"array","v":[]})"}),
    [](const auto& info) { return std::string(info.param.name); });

// Pins the text of reals. Whole numbers keep a ".0", and the notation changes between
// 999999999999999.0, still written out, and 1e15, written "1e+15". The shortest form means the
// fewest digits that read back to the same double, so 0.1 stays "0.1".
TEST(ValueCodec, DoublesAreWrittenInTheirShortestForm) {
  const std::pair<double, const char*> cases[] = {{3.0, "3.0"},
                                                  {-0.0, "-0.0"},
                                                  {0.0, "0.0"},
                                                  {1001.0, "1001.0"},
                                                  {-45291.0, "-45291.0"},
                                                  {999999999999999.0, "999999999999999.0"},
                                                  {1e15, "1e+15"},
                                                  {0.1, "0.1"},
                                                  {45291.5, "45291.5"},
                                                  {1e-05, "1e-05"},
                                                  {1.7976931348623157e308, "1.7976931348623157e+308"}};
  for (const auto& [d, text] : cases)
    EXPECT_EQ(EncodeValue(Variant(d)), std::string(R"({"t":"r8","v":)") + text + "}") << text;
}

TEST(ValueCodec, DoublesRoundTripBitForBit) {
  // The list takes a fraction with no finite binary form, the smallest subnormal (5e-324) and the
  // largest finite double, where a lost digit or a flush to zero would show.
  for (double d : {1.0 / 3.0, -0.0, 5e-324, 1.7976931348623157e308, 45356.588299})
    EXPECT_EQ(DecodeValue(EncodeValue(Variant(d))).AsDouble(), d);
  // -0.0 == 0.0 is true, so the comparison in the loop cannot notice a lost sign; signbit can.
  EXPECT_TRUE(std::signbit(DecodeValue(EncodeValue(Variant(-0.0))).AsDouble()));
}

// Array bounds are not part of the wire format. The inner array is created with indices 1 to 2 and
// comes back as 0 to 1, so inner[1] is found at back[0][0] and inner[2][0] at back[0][1][0].
TEST(ValueCodec, NestedArraysKeepTheirShapeButTravelIndexedFromZero) {
  Variant inner = ole::VarArrayCreate(1, 2);
  inner[1] = Variant(u"x");
  inner[2] = ole::VarArrayOf({Variant(rtl::SmallInt{3})});
  const Variant back = DecodeValue(EncodeValue(ole::VarArrayOf({inner, Variant(false)})));
  // An ASSERT, because the lines below index into back and need its two elements; a high bound of
  // 1 from base 0 means exactly two.
  ASSERT_EQ(ole::VarArrayHighBound(back), 1);
  EXPECT_EQ(ole::VarArrayLowBound(back[0]), 0);
  EXPECT_EQ(back[0][0].AsString(), u"x");
  EXPECT_TRUE(datasnap_test::SameVariant(back[0][1][0], Variant(rtl::SmallInt{3})));
}

TEST(ValueCodec, DecodesLenientlyOnlyWhereNumbersAllowIt) {
  // An integral JSON number is a fine real or date; a currency needs no trailing zeros.
  EXPECT_TRUE(datasnap_test::SameVariant(DecodeValue(R"({"t":"r8","v":3})"), Variant(3.0)));
  EXPECT_TRUE(
      datasnap_test::SameVariant(DecodeValue(R"({"t":"date","v":45291})"), ole::VarFromDateTime(45291)));
  // Missing decimals are filled up to the scale of 10,000: "-12.3" becomes -123000 and "7" becomes
  // 70000. The encoder would write these as "-12.3000" and "7.0000".
  EXPECT_TRUE(
      datasnap_test::SameVariant(DecodeValue(R"({"t":"cy","v":"-12.3"})"), Variant(rtl::Currency{-123000})));
  EXPECT_TRUE(
      datasnap_test::SameVariant(DecodeValue(R"({"t":"cy","v":"7"})"), Variant(rtl::Currency{70000})));
}

TEST(ValueCodec, ReadsEveryEscapeAndMembersInEitherOrder) {
  const Variant back =
      DecodeValue(" {\"v\" : \"\\u00f1\\ud834\\udd1e\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0000\", \"t\":\"str\"} ");
  // The NUL is added as a separate character so that it counts in the expected text.
  EXPECT_EQ(back.AsString(), rtl::String(u"ñ𝄞\"\\/\b\f\n\r\t") + u'\0');
  // "v" comes before "t", so the list is met before anything says it is an array, and the same
  // happens again inside its element.
  EXPECT_TRUE(datasnap_test::SameVariant(DecodeValue(R"({"v":[{"v":5,"t":"i2"}],"t":"array"})"),
                                         ole::VarArrayOf({Variant(rtl::SmallInt{5})})));
  // A member name may be escaped like any text.
  EXPECT_EQ(DecodeValue(R"({"\u0074":"i4","v":1})").AsInteger(), 1);
  // Too small to tell from zero reads as zero, as any JSON reader does.
  EXPECT_EQ(DecodeValue(R"({"t":"r8","v":1e-400})").AsDouble(), 0.0);
}

TEST(ValueCodec, EscapesControlCharactersAndReplacesUnpairedSurrogates) {
  // The high surrogate is followed by "b" and the low one ends the text, so neither can form a
  // pair: one tests a wrong successor, the other a missing predecessor.
  const rtl::String text = rtl::String(u"a\x01\x1f\x7f") + char16_t(0xD800) + u"b" + char16_t(0xDC00);
  // The expected literal is split before the "b" because a hex escape takes every hex digit that
  // follows: "\xBDb" would be read as one oversized escape.
  EXPECT_EQ(EncodeValue(Variant(text)),
            "{\"t\":\"str\",\"v\":\"a\\u0001\\u001f\x7f\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\"}");
}

// Wraps an integer in the given number of one-element arrays: 0 returns the bare integer, 2
// returns [[1]]. The integer itself is not counted as a level.
Variant NestedArrays(int levels) {
  Variant v(rtl::Integer{1});
  for (int i = 0; i < levels; ++i) v = ole::VarArrayOf({v});
  return v;
}

// Tests both sides of the limit in both directions: kMaxValueNesting levels pass, one more fails
// in the encoder and in the decoder.
TEST(ValueCodec, ArraysNestUpToTheLimitAndNoFurther) {
  EXPECT_NO_THROW(DecodeValue(EncodeValue(NestedArrays(kMaxValueNesting))));
  EXPECT_THAT(ErrorOf([] { EncodeValue(NestedArrays(kMaxValueNesting + 1)); }),
              StartsWith("EProtocolError: Valor no transmisible"));
  // Built by hand because the encoder refuses to produce a value this deep, so the decoder's own
  // check could not be reached through it.
  std::string deep = R"({"t":"i4","v":1})";
  // The <= matters: it wraps kMaxValueNesting + 1 times, the first depth that must fail. The
  // expected message spells out 32, so it has to change along with the constant.
  for (int i = 0; i <= kMaxValueNesting; ++i) deep = R"({"t":"array","v":[)" + deep + "]}";
  EXPECT_THAT(ErrorOf([&] { DecodeValue(deep); }), HasSubstr("anidadas en más de 32 niveles"));
}

// JSON has no notation for infinity or NaN, so the encoder must refuse them; otherwise the
// receiver would get a body it cannot parse.
TEST(ValueCodec, NonFiniteRealsCannotTravel) {
  for (double d : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_THAT(ErrorOf([&] { EncodeValue(Variant(d)); }),
                StartsWith("EProtocolError: Valor no transmisible"));
    // A date is carried as a real number too, so it needs the same refusal.
    EXPECT_THAT(ErrorOf([&] { EncodeValue(ole::VarFromDateTime(d)); }), StartsWith("EProtocolError:"));
  }
}

// A faulty text and the fragment its error must contain, which may be the path, the reason or
// both.
struct MalformedCase {
  const char* name;
  std::string json;
  const char* says;
  friend void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }
};

class MalformedValue : public ::testing::TestWithParam<MalformedCase> {};

// Checks the shared prefix and the case's fragment separately, so the table can stay short and a
// wrong exception class still fails every case.
TEST_P(MalformedValue, IsAProtocolErrorSayingWhatAndWhere) {
  const std::string error = ErrorOf([&] { DecodeValue(GetParam().json); });
  EXPECT_THAT(error, StartsWith("EProtocolError: Mensaje mal formado: "));
  EXPECT_THAT(error, HasSubstr(GetParam().says));
}

// Range cases sit one step past the limit: 32768 for i2, 2147483648 for i4, and
// "922337203685477.5808", valid only when negative. Paths name the inner place: v[1].v is the
// payload of the second element. When "v" comes first, its range check waits for the tag, so 70000
// is still refused as i2. The 100000 brackets must end in the depth error, not in runaway
// recursion. Bytes C0 AF are an overlong "/", ED A0 80 encodes a surrogate and F4 90 80 80 lies
// past U+10FFFF.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedValue,
    ::testing::Values(
        MalformedCase{"notJson", "{\"t\":", "no es JSON válido"},
        MalformedCase{"emptyBody", "", "no es JSON válido"},
        MalformedCase{"notAnObject", "[1]", "se esperaba un objeto"},
        MalformedCase{"noTag", R"({"v":1})", "falta el miembro \"t\""},
        MalformedCase{"tagNotText", R"({"t":4,"v":1})", "t: se esperaba un texto"},
        MalformedCase{"unknownTag", R"({"t":"i16","v":1})", "etiqueta desconocida \"i16\""},
        MalformedCase{"missingPayload", R"({"t":"i4"})", "falta el miembro \"v\""},
        MalformedCase{"payloadOnNull", R"({"t":"null","v":0})", "no lleva \"v\""},
        MalformedCase{"extraMember", R"({"t":"i4","v":1,"x":2})", "miembros de más"},
        MalformedCase{"i2TooBig", R"({"t":"i2","v":32768})",
                      "v: 32768 fuera del rango de un entero de 16 bits"},
        MalformedCase{"i2TooSmall", R"({"t":"i2","v":-32769})", "fuera del rango"},
        MalformedCase{"i4TooBig", R"({"t":"i4","v":2147483648})", "fuera del rango de un entero de 32 bits"},
        MalformedCase{"i8TooBig", R"({"t":"i8","v":9223372036854775808})", "fuera del rango"},
        MalformedCase{"i4Fraction", R"({"t":"i4","v":1.5})", "se esperaba un entero"},
        MalformedCase{"i4AsText", R"({"t":"i4","v":"1"})", "se esperaba un entero"},
        MalformedCase{"r8AsText", R"({"t":"r8","v":"1.5"})", "se esperaba un número"},
        MalformedCase{"r8Overflow", R"({"t":"r8","v":1e400})", "v: número fuera de rango"},
        MalformedCase{"dateOutOfRange", R"({"t":"date","v":3000000})", "fecha fuera de rango"},
        MalformedCase{"cyAsNumber", R"({"t":"cy","v":12.34})", "se esperaba un texto decimal"},
        MalformedCase{"cyFivePlaces", R"({"t":"cy","v":"1.00001"})", "moneda no válida"},
        MalformedCase{"cyExponent", R"({"t":"cy","v":"1e3"})", "moneda no válida"},
        MalformedCase{"cyPlus", R"({"t":"cy","v":"+1"})", "moneda no válida"},
        MalformedCase{"cyBareDot", R"({"t":"cy","v":"1."})", "moneda no válida"},
        MalformedCase{"cyOverflow", R"({"t":"cy","v":"922337203685477.5808"})", "moneda no válida"},
        MalformedCase{"boolAsNumber", R"({"t":"bool","v":1})", "se esperaba un booleano"},
        MalformedCase{"strAsNumber", R"({"t":"str","v":1})", "se esperaba un texto"},
        MalformedCase{"arrayNotList", R"({"t":"array","v":{}})", "se esperaba una lista"},
        MalformedCase{"badElement", R"({"t":"array","v":[{"t":"i4","v":1},{"t":"i2","v":99999}]})",
                      "v[1].v: 99999 fuera del rango"},
        MalformedCase{"loneSurrogate", R"({"t":"str","v":"\ud800"})", "no es JSON válido"},
        MalformedCase{"badUtf8", "{\"t\":\"str\",\"v\":\"\xC3\x28\"}", "no es JSON válido"},
        MalformedCase{"documentTooDeep", std::string(100000, '['), "anidamiento de más de"},
        MalformedCase{"repeatedTag", R"({"t":"i4","t":"str","v":1})", "miembro repetido \"t\""},
        MalformedCase{"repeatedPayload", R"({"t":"i4","v":1,"v":2})", "miembro repetido \"v\""},
        MalformedCase{"deferredPayloadChecked", R"({"v":70000,"t":"i2"})", "v: 70000 fuera del rango"},
        // The text itself: every fault of syntax or encoding, wherever it is.
        MalformedCase{"overlongUtf8", "{\"t\":\"str\",\"v\":\"\xC0\xAF\"}", "no es JSON válido"},
        MalformedCase{"encodedSurrogate", "{\"t\":\"str\",\"v\":\"\xED\xA0\x80\"}", "no es JSON válido"},
        MalformedCase{"pastUnicode", "{\"t\":\"str\",\"v\":\"\xF4\x90\x80\x80\"}", "no es JSON válido"},
        MalformedCase{"truncatedUtf8", "{\"t\":\"str\",\"v\":\"\xE2\x82\"}", "no es JSON válido"},
        MalformedCase{"rawControl", "{\"t\":\"str\",\"v\":\"a\tb\"}", "no es JSON válido"},
        MalformedCase{"unknownEscape", R"({"t":"str","v":"\x41"})", "no es JSON válido"},
        MalformedCase{"loneLowSurrogate", R"({"t":"str","v":"\udc00"})", "no es JSON válido"},
        MalformedCase{"highWithoutLow", R"({"t":"str","v":"\ud800\u0041"})", "no es JSON válido"},
        MalformedCase{"leadingZero", R"({"t":"i4","v":01})", "no es JSON válido"},
        MalformedCase{"bareFraction", R"({"t":"r8","v":1.})", "no es JSON válido"},
        MalformedCase{"bareMinus", R"({"t":"r8","v":-})", "no es JSON válido"},
        MalformedCase{"trailingComma", R"({"t":"array","v":[{"t":"null"},]})", "no es JSON válido"},
        MalformedCase{"trailingMemberComma", R"({"t":"null",})", "no es JSON válido"},
        MalformedCase{"textAfterValue", R"({"t":"null"} {})", "no es JSON válido"},
        MalformedCase{"badLiteral", R"({"t":"bool","v":tru})", "no es JSON válido"},
        // A fault of syntax later in the body is named before a fault of content earlier.
        MalformedCase{"syntaxBeforeContent", R"({"t":"i16","v":1,)", "no es JSON válido"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace datasnap
