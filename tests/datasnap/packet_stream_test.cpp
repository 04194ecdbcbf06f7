// A packet answer written while its rows are read, and decoded while it arrives: the text is the
// packet's own, and however it is cut into pieces the outcome is that of decoding it whole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ole/variant_test_support.h"
#include "platform/datasnap/json_codec.h"
#include "platform/datasnap/packet_stream_decoder.h"
#include "platform/datasnap/packet_stream_writer.h"
#include "platform/rtl/exceptions.h"
#include "same_variant.h"

namespace datasnap {
namespace {

using ole::Variant;
using ::testing::HasSubstr;

data::TFieldDefs Fields() {
  data::TFieldDefs fields;
  fields.Add(u"COD_EMPL", data::ftFloat, 0, true);
  fields.Add(u"NOM_EMPL", data::ftString, 40);
  fields.Add(u"FEC_ASIG", data::ftDate);
  fields.Add(u"VAL_INSI", data::ftCurrency);
  return fields;
}

// Rows with every kind of value a provider sends, text with escapes and accents among them.
data::DataPacket Rows(int count) {
  data::DataPacket packet;
  packet.fieldDefs = Fields();
  for (int i = 0; i < count; ++i) {
    data::RecordBuffer row;
    const rtl::String name = i % 7 == 3 ? rtl::String(u"línea\nsegunda \"cita\" \\ ñ")
                                        : u"NOMBRE " + rtl::FromUtf8(std::to_string(i)) + u" Muñoz";
    // The Null test wins: row 24 meets both conditions (24 % 7 is 3, 24 % 5 is 4) and has a Null
    // name. The first cell is 1000 plus the index, which lets the bodies further down find row 30
    // by its 1030.0.
    row.values = {Variant(1000.0 + i), i % 5 == 4 ? Variant::Null() : Variant(name),
                  ole::VarFromDateTime(46000.0 + i), Variant(rtl::Currency{i * 12345LL})};
    packet.rows.push_back(std::move(row));
  }
  return packet;
}

// Pending() is read before DropPending() discards it, so each row's text is taken once. End()
// produces text of its own, hence the last read after it; with no rows the loop is skipped and
// that read yields the whole packet.
std::string Streamed(const data::DataPacket& packet) {
  PacketStreamWriter writer(packet.fieldDefs);
  std::string text;
  for (const auto& row : packet.rows) {
    writer.BeginRow();
    for (const auto& v : row.values) writer.Value(v);
    writer.EndRow();
    // Sent in pieces, as the server does.
    text += writer.Pending();
    writer.DropPending();
  }
  writer.End();
  text += writer.Pending();
  return text;
}

// A fatal assertion leaves only this function, not the test that called it. The size checks are
// fatal because the loops index both packets with the bounds of `want`.
void ExpectSamePacket(const data::DataPacket& got, const data::DataPacket& want) {
  EXPECT_EQ(got.fieldDefs, want.fieldDefs);
  ASSERT_EQ(got.rows.size(), want.rows.size());
  for (std::size_t r = 0; r < want.rows.size(); ++r) {
    ASSERT_EQ(got.rows[r].values.size(), want.rows[r].values.size()) << r;
    for (std::size_t c = 0; c < want.rows[r].values.size(); ++c)
      EXPECT_TRUE(datasnap_test::SameVariant(got.rows[r].values[c], want.rows[r].values[c])) << r << "," << c;
  }
}

TEST(PacketStreamWriter, WritesTheTextOfTheWholePacketEncoded) {
  for (int rows : {0, 1, 40}) {
    SCOPED_TRACE(rows);
    const auto packet = Rows(rows);
    EXPECT_EQ(Streamed(packet), EncodeDataPacket(packet));
    ExpectSamePacket(DecodeDataPacket(Streamed(packet)), packet);
  }
}

TEST(PacketStreamWriter, TextFromUtf8TravelsAsTheSameStringValue) {
  data::TFieldDefs fields;
  fields.Add(u"T", data::ftString, 40);
  const auto one = [&](const std::function<void(PacketStreamWriter&)>& value) {
    PacketStreamWriter writer(fields);
    writer.BeginRow();
    value(writer);
    writer.EndRow();
    writer.End();
    return std::string(writer.Pending());
  };
  EXPECT_EQ(one([](auto& w) { w.Text("Pérez \"Castro\"\n"); }),
            one([](auto& w) { w.Value(Variant(u"Pérez \"Castro\"\n")); }));
  // A byte that is not UTF-8 arrives as U+FFFD rather than breaking the answer.
  const auto back = DecodeDataPacket(one([](auto& w) { w.Text("a\xFF"); }));
  ASSERT_EQ(back.rows.size(), 1u);
  EXPECT_EQ(back.rows[0].values[0].AsString(), u"a\uFFFD");
}

// Reading that fails halfway: the rows written so far never reach the caller as a result, the
// error does, with its class and message, and an unfinished row is taken back.
TEST(PacketStreamWriter, AnErrorHalfwayIsRaisedForTheWholeAnswer) {
  const auto packet = Rows(3);
  PacketStreamWriter writer(packet.fieldDefs);
  for (const auto& row : packet.rows) {
    writer.BeginRow();
    for (const auto& v : row.values) writer.Value(v);
    writer.EndRow();
  }
  // The fourth row is left open with one of its four cells written. JSON has no NaN, so the second
  // cell is refused, and EndWithError() must still close the text into valid JSON.
  writer.BeginRow();
  writer.Value(Variant(1.0));
  EXPECT_THROW(writer.Value(Variant(std::numeric_limits<double>::quiet_NaN())), EProtocolError);
  writer.EndWithError(rtl::EDatabaseError(u"El resultado pasa de 3 filas"));
  const std::string text(writer.Pending());
  EXPECT_TRUE(nlohmann::json::accept(text)) << text;
  EXPECT_EQ(ErrorOf([&] { DecodeDataPacket(text); }), "EDatabaseError: El resultado pasa de 3 filas");
  // The three finished rows stand in the text ahead of the error, so the decoder can have rows in
  // hand when Finish() is called; the error must win over them.
  PacketStreamDecoder decoder;
  decoder.Feed(text);
  EXPECT_EQ(ErrorOf([&] { decoder.Finish(text); }), "EDatabaseError: El resultado pasa de 3 filas");
}

// ---- decoding while the text arrives ----------------------------------------------------------

struct Body {
  const char* name;
  bool fails;  // as a whole
  std::function<std::string()> make;
  friend void PrintTo(const Body& b, std::ostream* os) { *os << b.name; }
};

// Changes the first match only. A missing `from` throws, otherwise a change in the written text
// would leave a body intact and its case testing nothing.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::logic_error("no " + from);
  return text.replace(at, from.size(), to);
}

std::string Compact(std::string text) {
  std::erase(text, '\n');
  return text;
}

// Pretty printing puts line ends inside a row as well, so a line end there does not mark a row's
// end. The last two bodies look for the closing bracket at the start of a line, as the writer
// leaves it, and add a member after the rows.
const Body kBodies[] = {
    {"streamed", false, [] { return Streamed(Rows(60)); }},
    {"noRows", false, [] { return Streamed(Rows(0)); }},
    {"withoutLineEnds", false, [] { return Compact(Streamed(Rows(60))); }},
    {"prettyPrinted", false, [] { return nlohmann::json::parse(Streamed(Rows(20))).dump(2); }},
    {"rowsBeforeFields", false,
     [] {
       // nlohmann::json sorts an object's keys, so dumping `j` would put "fields" first again; the
       // text is joined by hand to get the rows ahead of the fields that describe them.
       const auto j = nlohmann::json::parse(Streamed(Rows(5)));
       return R"({"rows":)" + j["rows"].dump() + R"(,"fields":)" + j["fields"].dump() + "}";
     }},
    {"lineEndAfterTheEnd", false, [] { return Streamed(Rows(10)) + "\n"; }},
    {"errorMemberAfterRows", true,
     [] {
       PacketStreamWriter writer(Fields());
       const auto one = Rows(1);
       writer.BeginRow();
       for (const auto& v : one.rows[0].values) writer.Value(v);
       writer.EndRow();
       writer.EndWithError(rtl::EDatabaseError(u"conexión perdida"));
       return std::string(writer.Pending());
     }},
    {"rowOfTheWrongSizeHalfway", true,
     [] {
       return Replace(Streamed(Rows(60)), R"({"t":"r8","v":1030.0})",
                      R"({"t":"null"},{"t":"r8","v":1030.0})");
     }},
    {"brokenSyntaxHalfway", true,
     [] { return Replace(Streamed(Rows(60)), R"({"t":"r8","v":1040.0})", R"({"t":"r8","v":1040.0])"); }},
    {"textAfterTheEnd", true, [] { return Streamed(Rows(10)) + "x"; }},
    {"cutShort", true, [] { return Streamed(Rows(30)).substr(0, 1500); }},
    {"extraMember", false, [] { return Replace(Streamed(Rows(10)), "\n]}", "\n],\"more\":1}"); }},
    {"repeatedRows", true, [] { return Replace(Streamed(Rows(10)), "\n]}", "\n],\"rows\":[]}"); }},
};

class PacketStreamDecoding : public ::testing::TestWithParam<Body> {};

// The whole-body outcome: the packet, or the exception's class and message.
struct Outcome {
  std::string error;
  data::DataPacket packet;
};

Outcome Of(const std::function<data::DataPacket()>& decode) {
  Outcome o;
  // When decode() throws, the assignment is not reached, so the packet stays empty and two failed
  // outcomes compare equal in it.
  o.error = ErrorOf([&] { o.packet = decode(); });
  return o;
}

TEST_P(PacketStreamDecoding, AnyPiecesGiveTheOutcomeOfTheWholeText) {
  const std::string text = GetParam().make();
  const Outcome whole = Of([&] { return DecodeDataPacket(text); });
  EXPECT_EQ(whole.error != "no error", GetParam().fails) << whole.error;
  // The first size exceeds the text, so a single Feed() gets everything; size 1 cuts at each
  // possible place, inside escapes and multi-byte characters too.
  for (std::size_t piece :
       {text.size() + 1, std::size_t{1}, std::size_t{7}, std::size_t{100}, std::size_t{4096}}) {
    SCOPED_TRACE(piece);
    PacketStreamDecoder decoder;
    std::string received;
    for (std::size_t at = 0; at < text.size(); at += piece) {
      received.append(text, at, piece);
      // Feed() gets all the text received so far, not just the new piece: with pieces of 7 it sees
      // 7, 14, 21 bytes. It stands outside Of(), so a broken body must not make it throw; the
      // error belongs to Finish().
      decoder.Feed(received);
    }
    const Outcome streamed = Of([&] { return decoder.Finish(received); });
    EXPECT_EQ(streamed.error, whole.error);
    ExpectSamePacket(streamed.packet, whole.packet);
  }
}

INSTANTIATE_TEST_SUITE_P(Bodies, PacketStreamDecoding, ::testing::ValuesIn(kBodies),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PacketStreamDecoder, DecodesTheRowsReceivedWhileTheRestIsOnItsWay) {
  const std::string text = Streamed(Rows(60));
  // Half of the text ends near row 30 of 60; the bounds of 20 and 40 allow for rows of unequal
  // length.
  const std::string half = text.substr(0, text.size() / 2);
  PacketStreamDecoder ahead;
  ahead.Feed(half);
  EXPECT_GT(ahead.decoded_rows(), 20u);
  EXPECT_LT(ahead.decoded_rows(), 40u);
  ExpectSamePacket(ahead.Finish(text), Rows(60));

  // Without line ends nothing can be known complete before the end.
  const std::string compact = Compact(text);
  PacketStreamDecoder later;
  later.Feed(compact.substr(0, compact.size() / 2));
  EXPECT_EQ(later.decoded_rows(), 0u);
  ExpectSamePacket(later.Finish(compact), Rows(60));
}

}  // namespace
}  // namespace datasnap
