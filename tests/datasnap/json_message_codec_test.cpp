// Bodies of the wire protocol: parameters, data packets, calls and error bodies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "ole/variant_test_support.h"
#include "platform/datasnap/json_codec.h"
#include "same_variant.h"

namespace datasnap {
namespace {

using ole::Variant;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Sends one parameter per listed type through encode and decode. The i % 5 cast walks the
// direction through the enum values 0 to 4, so the 21 types meet each of those directions at least
// four times. A type added to the list is covered without further changes.
TEST(ParamsCodec, EveryDataTypeAndDirectionTravelsWithItsValue) {
  data::TParams params;
  const data::TFieldType types[] = {data::ftUnknown,  data::ftString,   data::ftFixedChar, data::ftWideString,
                                    data::ftMemo,     data::ftWideMemo, data::ftSmallint,  data::ftInteger,
                                    data::ftLargeint, data::ftWord,     data::ftAutoInc,   data::ftFloat,
                                    data::ftCurrency, data::ftBCD,      data::ftFMTBcd,    data::ftDate,
                                    data::ftTime,     data::ftDateTime, data::ftTimeStamp, data::ftBoolean,
                                    data::ftBlob};
  // i picks the name, the direction and whether a value is set. Names run from PA (i = 0) to PU (i
  // = 20) and must stay distinct, because the decoder refuses a repeated parameter name.
  int i = 0;
  for (data::TFieldType t : types) {
    data::TParam& p = params.CreateParam(t, u"P" + rtl::String(1, char16_t(u'A' + i)),
                                         static_cast<data::TParamType>(i % 5));
    // Alternate values and no values: a parameter without a value keeps its declared type.
    if (i % 2 == 0) p.SetValue(Variant(rtl::Integer(i)));
    ++i;
  }
  // The expected side is read from params and not from types[], so what must come back is whatever
  // CreateParam and SetValue left in the parameter.
  const RecordsRequest back = DecodeRecordsRequest(EncodeRecordsRequest(u"DtsPQbe", u"SELECT 1", params));
  EXPECT_EQ(back.provider, u"DtsPQbe");
  EXPECT_EQ(back.commandText, u"SELECT 1");
  // This has to be an ASSERT: with a different count the loop below would index parameters that do
  // not exist.
  ASSERT_EQ(back.params.Count(), params.Count());
  for (int k = 0; k < params.Count(); ++k) {
    // Adds the index to a failure message. It is also the position in types[], so k = 8 points at
    // ftLargeint.
    SCOPED_TRACE(k);
    EXPECT_EQ(back.params[k].Name(), params[k].Name());
    EXPECT_EQ(back.params[k].DataType(), params[k].DataType());
    EXPECT_EQ(back.params[k].ParamType(), params[k].ParamType());
    EXPECT_TRUE(datasnap_test::SameVariant(back.params[k].Value(), params[k].Value()));
  }
}

// Compares the exact text, which a round trip cannot replace: renaming a member in encoder and
// decoder alike would still round trip but would break the other end of the wire. It also fixes
// the alphabetical order of members and the absence of spaces.
TEST(ParamsCodec, WireNamesAreTheDocumentedOnes) {
  data::TParams params;
  // The SmallInt value is what yields the tag "i2"; the same 5 held as an Integer would travel as
  // "i4".
  params.CreateParam(data::ftSmallint, u"P_COD_EMPR", data::ptInput).SetValue(Variant(rtl::SmallInt{5}));
  EXPECT_EQ(EncodeRecordsRequest(u"DtsPQbe", u"", params),
            R"({"commandText":"","params":[{"dataType":"smallint","name":"P_COD_EMPR","paramType":"input",)"
            R"("value":{"t":"i2","v":5}}],"provider":"DtsPQbe"})");
}

TEST(ParamsCodec, RejectsUnknownTypesRepeatedNamesAndMissingValues) {
  // Wraps one or more parameter objects, joined by commas, in an otherwise valid request, so the
  // parameter text is the only thing that differs between cases.
  const auto request = [](const std::string& param) {
    return R"({"provider":"P","commandText":"","params":[)" + param + "]}";
  };
  // The accepted baseline. The rejected parameters below vary it, and since it passes first, their
  // errors come from what was changed and not from the wrapper. It also shows that an empty
  // commandText is allowed.
  const std::string ok = R"({"name":"A","dataType":"string","paramType":"input","value":{"t":"null"}})";
  EXPECT_NO_THROW(DecodeRecordsRequest(request(ok)));
  EXPECT_THAT(ErrorOf([&] {
                DecodeRecordsRequest(
                    request(R"({"name":"A","dataType":"text","paramType":"input","value":{"t":"null"}})"));
              }),
              HasSubstr("params[0].dataType: tipo desconocido \"text\""));
  // The same valid parameter twice: each is fine alone, so only the check for repeated names can
  // refuse the pair.
  EXPECT_THAT(ErrorOf([&] { DecodeRecordsRequest(request(ok + "," + ok)); }),
              HasSubstr("parámetro repetido"));
  // This parameter also lacks its "value", yet the error is about "in": the direction is judged
  // before the missing member is reported.
  EXPECT_THAT(
      ErrorOf([&] { DecodeRecordsRequest(request(R"({"name":"A","dataType":"string","paramType":"in"})")); }),
      HasSubstr("tipo desconocido \"in\""));
  EXPECT_THAT(ErrorOf([&] {
                // A parameter without a value must say so with {"t":"null"} or {"t":"empty"};
                // leaving the member out is an error and is not read as null.
                DecodeRecordsRequest(request(R"({"name":"A","dataType":"string","paramType":"input"})"));
              }),
              HasSubstr("falta el miembro \"value\""));
  EXPECT_THAT(ErrorOf([] { DecodeRecordsRequest(R"({"provider":"","commandText":"","params":[]})"); }),
              HasSubstr("proveedor vacío"));
}

// Builds three rows, one for each update status used here. Currency takes an integer scaled by
// 10,000, so 123456 stands for 12.3456 and -1 for -0.0001, the smallest negative step.
data::DataPacket SamplePacket() {
  data::DataPacket packet;
  packet.fieldDefs.Add(u"COD_EMPL", data::ftFloat, 0, true);
  packet.fieldDefs.Add(u"NOM_EMPL", data::ftString, 40);
  packet.fieldDefs.Add(u"RMT_ERRO", data::ftAutoInc).SetReadOnly(true);
  packet.fieldDefs.Add(u"VAL_INSI", data::ftBCD);
  // The values must be listed in the order of the field definitions above, since a row holds them
  // by position and not by name.
  const auto row = [](double code, Variant name, rtl::Integer n, rtl::Int64 scaled,
                      data::TUpdateStatus status) {
    data::RecordBuffer r;
    r.values = {Variant(code), std::move(name), Variant(n), Variant(rtl::Currency{scaled})};
    r.status = status;
    return r;
  };
  packet.rows.push_back(row(1001, Variant(u"ANA"), 1, 123456, data::usUnmodified));
  packet.rows.push_back(row(1002, Variant::Null(), 2, -1, data::usModified));
  // The deleted row comes last on purpose of the comparison: the two rows that survive keep
  // indices 0 and 1 on both sides. Placed earlier, it would shift them and the test would compare
  // different records.
  packet.rows.push_back(row(1003, Variant(u"BORRADO"), 3, 0, data::usDeleted));
  return packet;
}

// The encoder leaves out rows marked usDeleted, so three rows go in and two come back. The update
// status is not carried either.
TEST(PacketCodec, CarriesStructureAndVisibleRowsButNotDeletions) {
  const data::DataPacket packet = SamplePacket();
  const data::DataPacket back = DecodeDataPacket(EncodeDataPacket(packet));
  EXPECT_EQ(back.fieldDefs, packet.fieldDefs);
  ASSERT_EQ(back.rows.size(), 2u);
  for (std::size_t r = 0; r < 2; ++r)
    for (std::size_t c = 0; c < 4; ++c)
      EXPECT_TRUE(datasnap_test::SameVariant(back.rows[r].values[c], packet.rows[r].values[c]))
          << r << "," << c;
  // Row 1 was usModified when encoded. A decoded row starts as unmodified, so the receiver does
  // not see the sender's pending change as its own.
  EXPECT_EQ(back.rows[1].status, data::usUnmodified);
}

TEST(PacketCodec, RejectsRowsThatDoNotFitTheFields) {
  // One integer field shared by the cases below. Each completes the object with its own "rows"
  // part, or with none.
  const char* fields = R"("fields":[{"name":"A","dataType":"integer","size":0,"required":false}])";
  EXPECT_NO_THROW(DecodeDataPacket(std::string("{") + fields + R"(,"rows":[[{"t":"i4","v":1}]]})"));
  // The message carries the row index and both counts, so 0 values against 1 field can be located
  // in a large packet.
  EXPECT_THAT(ErrorOf([&] { DecodeDataPacket(std::string("{") + fields + R"(,"rows":[[]]})"); }),
              HasSubstr("rows[0]: 0 valores para 1 campos"));
  EXPECT_THAT(ErrorOf([&] { DecodeDataPacket(std::string("{") + fields + R"(,"rows":[{}]})"); }),
              HasSubstr("rows[0]: se esperaba una lista de valores"));
  // A packet with no rows must still send "rows":[]; a missing member is an error and does not
  // mean an empty packet.
  EXPECT_THAT(ErrorOf([&] { DecodeDataPacket(std::string("{") + fields + "}"); }),
              HasSubstr("falta el miembro \"rows\""));
  // "A" and "a" count as the same field: names are compared without regard to case, and the second
  // occurrence, fields[1], is the one reported.
  EXPECT_THAT(ErrorOf([] {
                DecodeDataPacket(R"({"fields":[{"name":"A","dataType":"integer","size":0,"required":false},)"
                                 R"({"name":"a","dataType":"string","size":5,"required":false}],"rows":[]})");
              }),
              HasSubstr("fields[1].name: campo repetido"));
  EXPECT_THAT(
      ErrorOf([] {
        DecodeDataPacket(R"({"fields":[{"name":"A","dataType":"integer","size":-1,"required":false}],)"
                         R"("rows":[]})");
      }),
      HasSubstr("fields[0].size: se esperaba un entero no negativo"));
  // Parameters may travel as ftUnknown, but a field may not. The message differs from the one for
  // an unrecognised type name, so "unknown" is understood here and then refused.
  EXPECT_THAT(ErrorOf([] {
                DecodeDataPacket(R"({"fields":[{"name":"A","dataType":"unknown","size":0,"required":false}],)"
                                 R"("rows":[]})");
              }),
              HasSubstr("un campo necesita un tipo"));
}

constexpr char kFieldA[] = R"({"name":"A","dataType":"integer","size":0,"required":false})";

// Here "rows" arrives before "fields", so the decoder cannot match values to fields as it meets
// them and has to settle that once the fields are known. Inside the value, "v" likewise precedes
// "t".
TEST(PacketCodec, MembersMayComeInAnyOrder) {
  const data::DataPacket back =
      DecodeDataPacket(std::string(R"({"rows":[[{"v":7,"t":"i4"}]],"fields":[)") +
                       R"({"size":0,"required":true,"dataType":"integer","name":"A"}]})");
  ASSERT_EQ(back.fieldDefs.Count(), 1);
  EXPECT_TRUE(back.fieldDefs[0].Required());
  ASSERT_EQ(back.rows.size(), 1u);
  EXPECT_TRUE(datasnap_test::SameVariant(back.rows[0].values[0], Variant(rtl::Integer{7})));
}

// One faulty body and the fragment its error must contain. The name becomes the test's suffix, so
// it must be unique in the suite and made of letters, digits or underscores. PrintTo makes
// GoogleTest show that name in place of a dump of the struct.
struct BodyCase {
  const char* name;
  std::string body;
  const char* says;
  friend void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }
};

class PacketBody : public ::testing::TestWithParam<BodyCase> {};

// ErrorOf gives the exception class and its message in one text, so a case can pin the class as
// well by starting its fragment with it, as "EProtocolError: ..." does.
TEST_P(PacketBody, FaultIsNamedWhateverTheOrderOfMembers) {
  EXPECT_THAT(ErrorOf([] { DecodeDataPacket(GetParam().body); }), HasSubstr(GetParam().says));
}

// An unknown member such as "x" is tolerated once, but it still obeys the general rules: it may
// not be repeated, and 100 nested lists inside it exceed the depth limit even though its content
// is ignored. With "rows" first, the count of 0 values for 1 field is still checked after the
// fields arrive.
INSTANTIATE_TEST_SUITE_P(
    Cases, PacketBody,
    ::testing::Values(
        BodyCase{"rowsBeforeFieldsStillChecked", std::string(R"({"rows":[[]],"fields":[)") + kFieldA + "]}",
                 "EProtocolError: Mensaje mal formado: rows[0]: 0 valores para 1 campos"},
        BodyCase{"tooManyValues",
                 std::string(R"({"fields":[)") + kFieldA + R"(],"rows":[[{"t":"null"},{"t":"null"}]]})",
                 "rows[0]: 2 valores para 1 campos"},
        BodyCase{"repeatedMember", R"({"fields":[],"rows":[],"rows":[[]]})", "miembro repetido \"rows\""},
        BodyCase{
            "repeatedFieldMember",
            R"({"fields":[{"name":"A","name":"B","dataType":"integer","size":0,"required":false}],"rows":[]})",
            "fields[0]: miembro repetido \"name\""},
        BodyCase{"tooDeepInAnIgnoredMember",
                 R"({"x":)" + std::string(100, '[') + std::string(100, ']') + R"(,"fields":[],"rows":[]})",
                 "anidamiento de más de"},
        BodyCase{"repeatedUnknownMember", R"({"x":1,"fields":[],"x":2,"rows":[]})", "miembro repetido \"x\""},
        // An error body raises its exception even after a member that is out of protocol...
        BodyCase{"errorAfterBadMember",
                 R"({"fields":"x","error":{"class":"EDatabaseError","message":"base caída"}})",
                 "EDatabaseError: base caída"},
        // ... but a body that is not JSON at all is a protocol error, wherever the fault is.
        BodyCase{"errorThenBrokenText", R"({"error":{"class":"EDatabaseError","message":"x"},)",
                 "EProtocolError: Mensaje mal formado: no es JSON válido"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CallCodec, ArgumentsAndResultRoundTrip) {
  // Covers the shapes easiest to lose: a nested array, an array with no elements and an empty
  // text. All three must still count as arguments, hence the size of 3 on both trips.
  const std::vector<Variant> args{ole::VarArrayOf({Variant(u"alias"), Variant(rtl::Integer{1})}),
                                  ole::VarArrayOf(std::vector<Variant>{}), Variant(u"")};
  const CallRequest request = DecodeCallRequest(EncodeCallRequest(u"ProgramLogin", args));
  EXPECT_EQ(request.method, u"ProgramLogin");
  ASSERT_EQ(request.args.size(), 3u);
  EXPECT_EQ(request.args[0][0].AsString(), u"alias");
  // An answer carries the argument list along with the result, and both are read back here.
  const CallAnswer answer = DecodeCallAnswer(EncodeCallAnswer(Variant(rtl::Integer{0}), args));
  EXPECT_TRUE(datasnap_test::SameVariant(answer.result, Variant(rtl::Integer{0})));
  EXPECT_EQ(answer.args.size(), 3u);
  EXPECT_THAT(ErrorOf([] { DecodeCallAnswer(R"({"args":[]})"); }), HasSubstr("falta el miembro \"result\""));
  EXPECT_THAT(ErrorOf([] { DecodeCallRequest(R"({"method":"","args":[]})"); }), HasSubstr("método vacío"));
}

// Pairs the class name put on the wire with the class the receiver must raise. The two differ
// where the name is not raised as sent. The sent name is also the test's suffix, so it can appear
// once only.
struct ClassCase {
  const char* sent;
  const char* raised;
  friend void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.sent; }
};

class ErrorBody : public ::testing::TestWithParam<ClassCase> {};

// Feeds the same error body to two decoders. It has neither "result" nor "fields", so getting the
// named exception proves that the error is looked for before any complaint about missing members.
TEST_P(ErrorBody, RaisesTheClassItNamesWithItsMessage) {
  // This overload takes the class as plain text, which lets the test send names such as
  // ESomethingNew that have no exception type here.
  const std::string body = EncodeError(GetParam().sent, u"Falló: ñ");
  EXPECT_EQ(ErrorOf([&] { DecodeCallAnswer(body); }), std::string(GetParam().raised) + ": Falló: ñ");
  EXPECT_EQ(ErrorOf([&] { DecodeDataPacket(body); }), std::string(GetParam().raised) + ": Falló: ñ");
}

// Known classes are raised as themselves; the last three fall back to EOleException and keep their
// message. A class added to the decoder's known set needs a line here with both names equal.
INSTANTIATE_TEST_SUITE_P(
    Classes, ErrorBody,
    ::testing::Values(ClassCase{"EOleException", "EOleException"},
                      ClassCase{"EDatabaseError", "EDatabaseError"},
                      ClassCase{"EConvertError", "EConvertError"},
                      ClassCase{"EVariantTypeCastError", "EVariantTypeCastError"},
                      ClassCase{"EVariantBadIndexError", "EVariantBadIndexError"},
                      ClassCase{"EListError", "EListError"}, ClassCase{"EInOutError", "EInOutError"},
                      ClassCase{"EZeroDivide", "EZeroDivide"}, ClassCase{"ERangeError", "ERangeError"},
                      ClassCase{"Exception", "Exception"},
                      // A silent abort or a class this side does not know must still be seen.
                      ClassCase{"EAbort", "EOleException"}, ClassCase{"ESomethingNew", "EOleException"},
                      // Here EProtocolError means a body this side could not read.
                      ClassCase{"EProtocolError", "EOleException"}),
    [](const auto& info) { return std::string(info.param.sent); });

// An rtl exception keeps its class name on the wire, while a standard C++ exception, which has no
// counterpart there, is sent as EOleException with its what() text.
TEST(ErrorCodec, EncodesPlatformAndStandardExceptions) {
  EXPECT_EQ(EncodeError(rtl::EConvertError(u"'x' is not a valid integer value")),
            R"({"error":{"class":"EConvertError","message":"'x' is not a valid integer value"}})");
  EXPECT_EQ(EncodeError(std::runtime_error("disk full")),
            R"({"error":{"class":"EOleException","message":"disk full"}})");
  // An error body that is itself incomplete must still raise something; ignoring it would let a
  // failed call pass for a good one.
  EXPECT_THAT(ErrorOf([] { RaiseIfErrorBody(R"({"error":{"class":"EOleException"}})"); }),
              HasSubstr("error: falta el miembro \"message\""));
  // Without an "error" member the function returns quietly and leaves the rest of the body to the
  // proper decoder.
  EXPECT_NO_THROW(RaiseIfErrorBody(R"({"result":{"t":"empty"}})"));
  EXPECT_THAT(ErrorOf([] { RaiseIfErrorBody("[]"); }), StartsWith("EProtocolError:"));
}

TEST(ConnectCodec, TokenAndHealth) {
  const ConnectRequest request =
      DecodeConnectRequest(EncodeConnectRequest({u"ZInsCalc.ZInsCalcDmr", u"{1}"}));
  EXPECT_EQ(request.progId, u"ZInsCalc.ZInsCalcDmr");
  EXPECT_EQ(request.classId, u"{1}");
  EXPECT_EQ(DecodeConnectAnswer(EncodeConnectAnswer("abc")), "abc");
  // Text given as UTF-8 is escaped too, and bytes that are not UTF-8 never reach the wire.
  EXPECT_EQ(EncodeConnectAnswer("a\"\xFF\n"), "{\"connection\":\"a\\\"\xEF\xBF\xBD\\n\"}");
  // An empty token is refused on arrival, so a caller does not go on with a connection it cannot
  // name.
  EXPECT_THAT(ErrorOf([] { DecodeConnectAnswer(R"({"connection":""})"); }),
              HasSubstr("testigo de conexión vacío"));
  const HealthAnswer health = DecodeHealthAnswer(EncodeHealthAnswer({"ok", "0.1.0", "sqlite"}));
  EXPECT_EQ(health.database, "sqlite");
  EXPECT_NO_THROW(DecodeEmptyAnswer(EncodeEmptyObject()));
}

}  // namespace
}  // namespace datasnap
