/*
 * Turns a DataPacket into XML text and back. Reading builds the field definitions first, because
 * their order and types decide which attribute of a ROW is looked up and how its text is decoded.
 * The rows then rebuild the change log, a before-image row being joined to the modified row after
 * it. Writing goes the opposite way, so an encoder and its decoder must be changed together. The
 * low-level parsers return no value on bad text, and their callers turn that into an
 * EDatabaseError quoting it.
 */
#include "platform/data/xml_data_packet.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "platform/data/field_type.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"

namespace data {

using rtl::String;

namespace {

// RowState bits of the change log.
constexpr int kRowOriginal = 1;
constexpr int kRowDeleted = 2;
constexpr int kRowInserted = 4;
constexpr int kRowModified = 8;

// Marked noreturn so that callers may dereference an optional straight after the check that calls
// it, with no else branch.
[[noreturn]] void Fail(const String& message) {
  throw rtl::EDatabaseError(u"Invalid data packet: " + message);
}

String Text(std::string_view utf8) { return rtl::FromUtf8(utf8); }

bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// --- field types ---

struct XmlType {
  const char* fieldType;
  const char* subType;  // nullptr: none
};

// Apart from ftUnknown, what this returns must lead FieldTypeOf back to the same type. Where two
// types share a name the subtype tells them apart: ftInteger and ftAutoInc are both i4, the second
// with Autoinc.
XmlType XmlTypeOf(TFieldType t) {
  switch (t) {
    case ftString:
      return {"string", nullptr};
    case ftFixedChar:
      return {"string", "FixedChar"};
    case ftWideString:
      return {"string.uni", nullptr};
    case ftMemo:
      return {"bin.hex", "Text"};
    case ftWideMemo:
      return {"bin.hex", "WideText"};
    case ftSmallint:
      return {"i2", nullptr};
    case ftInteger:
      return {"i4", nullptr};
    case ftLargeint:
      return {"i8", nullptr};
    case ftWord:
      return {"ui2", nullptr};
    case ftAutoInc:
      return {"i4", "Autoinc"};
    case ftFloat:
      return {"r8", nullptr};
    case ftCurrency:
      return {"r8", "Money"};
    case ftBCD:
      return {"fixed", nullptr};
    case ftFMTBcd:
      return {"fixedFMT", nullptr};
    case ftDate:
      return {"date", nullptr};
    case ftTime:
      return {"time", nullptr};
    case ftDateTime:
      return {"dateTime", nullptr};
    case ftTimeStamp:
      return {"SQLdateTime", nullptr};
    case ftBoolean:
      return {"boolean", nullptr};
    case ftBlob:
    case ftUnknown:
      break;
  }
  return {"bin.hex", "Binary"};
}

// Type names must match exactly, while subtypes ignore letter case. More names are accepted than
// XmlTypeOf writes, so a field read as r4 is written back as r8.
std::optional<TFieldType> FieldTypeOf(std::string_view type, std::string_view subType) {
  const auto sub = [&](std::string_view s) { return SameAscii(subType, s); };
  if (type == "string") return sub("FixedChar") ? ftFixedChar : ftString;
  if (type == "string.uni") return sub("FixedChar") ? ftFixedChar : ftWideString;
  if (type == "i1" || type == "ui1" || type == "i2") return ftSmallint;
  if (type == "i4") return sub("Autoinc") ? ftAutoInc : ftInteger;
  if (type == "ui2") return ftWord;
  // ui4 reaches 4294967295, past a signed 32-bit integer, so it is widened to 64 bits.
  if (type == "ui4" || type == "i8") return ftLargeint;
  if (type == "r8") return sub("Money") ? ftCurrency : ftFloat;
  if (type == "r4") return ftFloat;
  if (type == "fixed") return ftBCD;
  if (type == "fixedFMT") return ftFMTBcd;
  if (type == "boolean") return ftBoolean;
  if (type == "date") return ftDate;
  if (type == "time") return ftTime;
  if (type == "dateTime") return ftDateTime;
  if (type == "SQLdateTime") return ftTimeStamp;
  if (type == "bin.hex") {
    if (sub("Text")) return ftMemo;
    if (sub("WideText")) return ftWideMemo;
    return ftBlob;  // Binary, Graphics, Formatted and the like
  }
  return std::nullopt;
}

// --- values ---

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each character of the string stands for one byte, its low eight bits. Three bytes become four
// digits: 4D 61 6E joins to 0x4D616E, whose six-bit groups 19, 22, 5 and 46 give TWFu.
std::string Base64(const String& bytes) {
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (bytes[i] & 0xFFu) << 16 | (bytes[i + 1] & 0xFFu) << 8 | (bytes[i + 2] & 0xFFu);
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  // One byte left over is filled up with zero bits to two digits, two bytes to three digits. The
  // padding brings either group to four characters.
  if (i + 1 == bytes.size()) {
    const unsigned v = (bytes[i] & 0xFFu) << 16;
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const unsigned v = (bytes[i] & 0xFFu) << 16 | (bytes[i + 1] & 0xFFu) << 8;
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Collects six bits per digit and takes a byte out whenever eight are there. For TQ==, T (19) and
// Q (16) make 1232; dropping the low 4 bits leaves 77, the byte 4D. The padding may be missing.
std::optional<String> FromBase64(std::string_view text) {
  String out;
  unsigned buffer = 0;
  int bits = 0;
  size_t padding = 0;
  for (const char c : text) {
    if (c == ' ' || c == '\r' || c == '\n' || c == '\t') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    if (padding) return std::nullopt;  // data after the padding
    const char* p = std::char_traits<char>::find(kBase64, 64, c);
    if (!p) return std::nullopt;
    // Bits already used shift out at the top, which unsigned arithmetic allows; only the lowest
    // ones are read again.
    buffer = (buffer << 6) | static_cast<unsigned>(p - kBase64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char16_t>((buffer >> bits) & 0xFF);
    }
  }
  // Two digits leave 4 spare bits and three leave 2, but a lone last digit leaves 6, too few for a
  // byte, so the text is incomplete.
  if (padding > 2 || bits >= 6) return std::nullopt;
  return out;
}

// from_chars ignores the locale but takes no leading plus, so that is stepped over first. The
// whole text must be consumed: "12abc" gives no value, nor does a number outside the range of T.
template <typename T>
std::optional<T> ParseNumber(std::string_view s) {
  T value{};
  const char* first = s.data();
  if (!s.empty() && s.front() == '+') ++first;
  const auto [end, ec] = std::from_chars(first, s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || first == end) return std::nullopt;
  return value;
}

// Stricter than ParseNumber: signs fail too, as fixed-width parts need. The bounds test makes
// short text fail instead of being read past its end.
std::optional<int> Digits(std::string_view s, size_t pos, size_t count) {
  if (pos + count > s.size()) return std::nullopt;
  int v = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// yyyymmdd
std::optional<rtl::TDateTime> ParseDate(std::string_view s) {
  // Looks only at the first eight characters, so a caller that allows nothing after the date must
  // check the length itself.
  const auto y = Digits(s, 0, 4), m = Digits(s, 4, 2), d = Digits(s, 6, 2);
  rtl::TDateTime out = 0;
  if (!y || !m || !d ||
      !rtl::TryEncodeDate(static_cast<rtl::Word>(*y), static_cast<rtl::Word>(*m), static_cast<rtl::Word>(*d),
                          out))
    return std::nullopt;
  return out;
}

// hh:nn:ss with an optional zzz straight after the seconds.
std::optional<rtl::TDateTime> ParseTime(std::string_view s) {
  // Checked before the fixed positions are indexed. "09:05:07" has 8 characters; "09:05:07030",
  // with 30 milliseconds, has 11.
  if (s.size() != 8 && s.size() != 11) return std::nullopt;
  if (s[2] != ':' || s[5] != ':') return std::nullopt;
  const auto h = Digits(s, 0, 2), n = Digits(s, 3, 2), sec = Digits(s, 6, 2);
  const auto ms = s.size() == 11 ? Digits(s, 8, 3) : std::optional<int>(0);
  rtl::TDateTime out = 0;
  if (!h || !n || !sec || !ms ||
      !rtl::TryEncodeTime(static_cast<rtl::Word>(*h), static_cast<rtl::Word>(*n),
                          static_cast<rtl::Word>(*sec), static_cast<rtl::Word>(*ms), out))
    return std::nullopt;
  return out;
}

// A date alone is accepted and means midnight. With a negative day count the time is subtracted:
// 18991229T06:00:00 is day -1 and 0.25, giving -1.25.
std::optional<rtl::TDateTime> ParseDateTime(std::string_view s) {
  const auto date = ParseDate(s.substr(0, std::min<size_t>(s.size(), 8)));
  if (!date) return std::nullopt;
  if (s.size() == 8) return date;
  if (s[8] != 'T') return std::nullopt;
  const auto time = ParseTime(s.substr(9));
  if (!time) return std::nullopt;
  // Before 1899-12-30 the day count is negative and the time still counts forwards.
  return *date >= 0 ? *date + *time : *date - *time;
}

// No value means that the text does not fit the type. Null is not decided here: a null field has
// no attribute at all, whereas an empty attribute is an empty string or blob.
std::optional<ole::Variant> DecodeValue(TFieldType type, std::string_view s) {
  switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
    case ftWideMemo:
      return ole::Variant(Text(s));
    case ftBlob: {
      auto bytes = FromBase64(s);
      if (!bytes) return std::nullopt;
      return ole::Variant(std::move(*bytes));
    }
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
    case ftWord:
    case ftAutoInc: {
      // Parsed at 64 bits first, so that a number out of range is refused rather than cut down:
      // 40000 parses, but does not fit a SmallInt.
      const auto v = ParseNumber<rtl::Int64>(s);
      if (!v) return std::nullopt;
      if (type == ftLargeint) return ole::Variant(*v);
      if (type == ftSmallint) {
        if (*v < std::numeric_limits<rtl::SmallInt>::min() || *v > std::numeric_limits<rtl::SmallInt>::max())
          return std::nullopt;
        return ole::Variant(static_cast<rtl::SmallInt>(*v));
      }
      const rtl::Int64 low = type == ftWord ? 0 : std::numeric_limits<rtl::Integer>::min();
      const rtl::Int64 high = type == ftWord ? 65535 : std::numeric_limits<rtl::Integer>::max();
      if (*v < low || *v > high) return std::nullopt;
      return ole::Variant(static_cast<rtl::Integer>(*v));
    }
    case ftFloat:
    case ftCurrency:
    case ftFMTBcd: {
      const auto v = ParseNumber<double>(s);
      if (!v || !std::isfinite(*v)) return std::nullopt;
      return ole::Variant(*v);
    }
    case ftBCD: {
      rtl::Currency c;
      if (!rtl::TryStrToCurr(Text(s), c, rtl::TFormatSettings::Invariant())) return std::nullopt;
      return ole::Variant(c);
    }
    case ftBoolean:
      if (SameAscii(s, "true") || s == "1") return ole::Variant(true);
      if (SameAscii(s, "false") || s == "0") return ole::Variant(false);
      return std::nullopt;
    case ftDate: {
      const auto v = s.size() == 8 ? ParseDate(s) : std::nullopt;
      if (!v) return std::nullopt;
      return ole::VarFromDateTime(*v);
    }
    case ftTime: {
      const auto v = ParseTime(s);
      if (!v) return std::nullopt;
      return ole::VarFromDateTime(*v);
    }
    case ftDateTime:
    case ftTimeStamp: {
      const auto v = ParseDateTime(s);
      if (!v) return std::nullopt;
      return ole::VarFromDateTime(*v);
    }
    case ftUnknown:
      break;
  }
  return std::nullopt;
}

std::string Pad(int v, int width) {
  std::string s = std::to_string(v);
  return std::string(static_cast<size_t>(std::max(0, width - static_cast<int>(s.size()))), '0') + s;
}

std::string EncodeDate(rtl::TDateTime v) {
  rtl::Word y, m, d;
  rtl::DecodeDate(v, y, m, d);
  return Pad(y, 4) + Pad(m, 2) + Pad(d, 2);
}

// Milliseconds follow the seconds without a separator and fill three digits, since ParseTime tells
// its two forms apart by length.
std::string EncodeTime(rtl::TDateTime v) {
  rtl::Word h, n, s, ms;
  rtl::DecodeTime(v, h, n, s, ms);
  return Pad(h, 2) + ":" + Pad(n, 2) + ":" + Pad(s, 2) + Pad(ms, 3);
}

// The declared field type chooses the form, not what the variant holds, because DecodeValue picks
// its parser by that type too. The caller leaves out null and empty variants beforehand.
std::string EncodeValue(const TFieldDef& def, const ole::Variant& v) {
  switch (def.DataType()) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
    case ftWideMemo: {
      const String text = v.AsString();
      // XML cannot carry U+0000: refuse rather than cut the text short.
      if (text.find(u'\0') != String::npos)
        throw rtl::EDatabaseError(u"The value of field '" + def.Name() +
                                  u"' holds a NUL character, which an XML data packet cannot carry");
      return rtl::ToUtf8(text);
    }
    case ftBlob:
      return Base64(v.AsString());
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
    case ftWord:
    case ftAutoInc:
      return std::to_string(v.AsInt64());
    case ftFloat:
    case ftCurrency:
    case ftFMTBcd: {
      char buffer[64];
      // Without a precision, to_chars writes the shortest text that reads back to the same double,
      // with a point whatever the locale.
      const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v.AsDouble());
      return std::string(buffer, ec == std::errc() ? end : buffer);
    }
    case ftBCD:
      return rtl::ToUtf8(rtl::CurrToStr(v.AsCurrency(), rtl::TFormatSettings::Invariant()));
    case ftBoolean:
      return v.AsBoolean() ? "TRUE" : "FALSE";
    case ftDate:
      return EncodeDate(v.AsDateTime());
    case ftTime:
      return EncodeTime(v.AsDateTime());
    case ftDateTime:
    case ftTimeStamp:
      return EncodeDate(v.AsDateTime()) + "T" + EncodeTime(v.AsDateTime());
    case ftUnknown:
      break;
  }
  return rtl::ToUtf8(v.AsString());
}

// A field name usable as an XML attribute name as it stands.
bool IsPlainName(const std::string& name) {
  // RowState is reserved, since writeRow stores the row's state under that attribute name.
  if (name.empty() || name == "RowState") return false;
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!letter(name[0])) return false;
  for (const char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  return true;
}

// One entry per field, at the same index as its definition in fieldDefs; ReadValues and writeRow
// rely on that.
struct ColumnInfo {
  std::string attrName;
  TFieldType type = ftUnknown;
};

// Fills defs and returns the matching columns in the same order. attrname is what the ROW
// attributes are called; fieldname, where present, is the real name of the field.
std::vector<ColumnInfo> ReadFields(const pugi::xml_node& fieldsNode, TFieldDefs& defs) {
  std::vector<ColumnInfo> columns;
  for (const pugi::xml_node& field : fieldsNode.children("FIELD")) {
    const std::string attrName = field.attribute("attrname").value();
    const pugi::xml_attribute typeAttr = field.attribute("fieldtype");
    if (attrName.empty()) Fail(u"a FIELD has no attrname");
    const String name =
        Text(field.attribute("fieldname") ? field.attribute("fieldname").value() : attrName.c_str());
    if (!typeAttr) Fail(u"field '" + name + u"' has no fieldtype");
    const auto type = FieldTypeOf(typeAttr.value(), field.attribute("SUBTYPE").value());
    if (!type)
      Fail(u"field '" + name + u"' has the unsupported field type '" + Text(typeAttr.value()) + u"'");
    int size = 0;
    if (const pugi::xml_attribute width = field.attribute("WIDTH")) {
      const auto w = ParseNumber<int>(width.value());
      if (!w || *w < 0) Fail(u"field '" + name + u"' has the invalid WIDTH '" + Text(width.value()) + u"'");
      size = *w;
      // A WIDTH of 40 gives a size of 20 characters.
      if (std::string_view(typeAttr.value()) == "string.uni") size /= 2;  // counted in bytes
    }
    if (!IsSizedStringType(*type)) size = 0;
    if (defs.IndexOf(name) >= 0) Fail(u"the field name '" + name + u"' appears twice");
    // Two fields with one attrname would both take their value from the same attribute.
    for (const ColumnInfo& c : columns)
      if (c.attrName == attrName) Fail(u"the attrname '" + Text(attrName) + u"' appears twice");
    TFieldDef& def = defs.Add(name, *type, size, SameAscii(field.attribute("required").value(), "true"));
    def.SetReadOnly(SameAscii(field.attribute("readonly").value(), "true") || *type == ftAutoInc);
    columns.push_back({attrName, *type});
  }
  return columns;
}

std::vector<ole::Variant> ReadValues(const pugi::xml_node& row, const std::vector<ColumnInfo>& columns,
                                     const TFieldDefs& defs) {
  std::vector<ole::Variant> values;
  values.reserve(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    const pugi::xml_attribute a = row.attribute(columns[i].attrName.c_str());
    if (!a) {
      values.push_back(ole::Variant::Null());
      continue;
    }
    auto v = DecodeValue(columns[i].type, a.value());
    if (!v)
      Fail(u"the value '" + Text(a.value()) + u"' of field '" + defs.Items(static_cast<int>(i)).Name() +
           u"' is not a valid " + FieldTypeName(columns[i].type));
    values.push_back(std::move(*v));
  }
  return values;
}

}  // namespace

namespace {

DataPacket ReadPacket(std::string_view xml, pugi::xml_encoding encoding) {
  pugi::xml_document doc;
  // Only escapes are processed. The pugixml default would also turn line breaks and tabs inside
  // attribute values into blanks, which would spoil memo texts.
  const pugi::xml_parse_result parsed =
      doc.load_buffer(xml.data(), xml.size(), pugi::parse_escapes, encoding);
  if (!parsed)
    Fail(u"not well-formed XML (" + Text(parsed.description()) + u" at offset " +
         Text(std::to_string(parsed.offset)) + u")");
  const pugi::xml_node root = doc.child("DATAPACKET");
  if (!root) Fail(u"no DATAPACKET element");
  // A missing METADATA gives an empty node, whose child is empty again, so one test covers both
  // elements.
  const pugi::xml_node fieldsNode = root.child("METADATA").child("FIELDS");
  if (!fieldsNode) Fail(u"no METADATA/FIELDS element");

  DataPacket packet;
  const std::vector<ColumnInfo> columns = ReadFields(fieldsNode, packet.fieldDefs);
  if (columns.empty()) Fail(u"it defines no fields");

  std::uint64_t order = 0;
  std::optional<RecordBuffer> original;  // a before-image waiting for its after-image
  // Runs before any row other than a modified one is stored, so that a waiting before-image keeps
  // its place in the row order.
  const auto flushOriginal = [&] {
    if (!original) return;
    original->original.clear();  // an original without a change reads as unchanged
    packet.rows.push_back(std::move(*original));
    original.reset();
  };
  for (const pugi::xml_node& row : root.child("ROWDATA").children("ROW")) {
    int state = 0;
    if (const pugi::xml_attribute a = row.attribute("RowState")) {
      const auto s = ParseNumber<int>(a.value());
      if (!s || *s < 0) Fail(u"the RowState '" + Text(a.value()) + u"' is not a number");
      state = *s;
    }
    RecordBuffer record;
    record.values = ReadValues(row, columns, packet.fieldDefs);
    // The order of the tests is the precedence when several bits are set: 12 counts as inserted
    // and 10 as deleted.
    if (state & kRowInserted) {
      flushOriginal();
      record.status = usInserted;
      record.changeOrder = ++order;
    } else if (state & kRowDeleted) {
      flushOriginal();
      record.status = usDeleted;
      record.original = record.values;
      record.changeOrder = ++order;
    } else if (state & kRowModified) {
      record.status = usModified;
      // Without a before-image just ahead of it, the row's own values stand in, so original is
      // filled either way.
      record.original = original ? std::move(original->values) : record.values;
      original.reset();
      record.changeOrder = ++order;
    } else if (state & kRowOriginal) {
      flushOriginal();
      // Held back, because only the next row shows whether this is a before-image or an unchanged
      // row.
      original = std::move(record);
      continue;
    } else {
      flushOriginal();
    }
    packet.rows.push_back(std::move(record));
  }
  flushOriginal();
  return packet;
}

}  // namespace

DataPacket ReadXmlDataPacket(std::string_view xml) { return ReadPacket(xml, pugi::encoding_auto); }

DataPacket ReadXmlDataPacket(rtl::StringView xml) {
  return ReadPacket(rtl::ToUtf8(xml), pugi::encoding_utf8);
}

std::string WriteXmlDataPacket(const DataPacket& packet) {
  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  decl.append_attribute("standalone") = "yes";
  pugi::xml_node root = doc.append_child("DATAPACKET");
  root.append_attribute("Version") = "2.0";
  pugi::xml_node fields = root.append_child("METADATA").append_child("FIELDS");

  // Names that are not usable as attributes get a made-up attrname no other field uses.
  std::vector<std::string> names;
  // All plain names are collected before any is made up, so a made-up one cannot clash with a
  // later field. With the fields "Año" and "F1_", F1_ is taken and the first one becomes F2_.
  std::set<std::string> taken;
  for (const TFieldDef& def : packet.fieldDefs) {
    names.push_back(rtl::ToUtf8(def.Name()));
    if (IsPlainName(names.back())) taken.insert(names.back());
  }
  int nextMadeUp = 1;
  std::vector<ColumnInfo> columns;
  for (int i = 0; i < packet.fieldDefs.Count(); ++i) {
    const TFieldDef& def = packet.fieldDefs[i];
    const std::string& name = names[static_cast<size_t>(i)];
    std::string attrName = name;
    if (!IsPlainName(name)) {
      do {
        attrName.assign(1, 'F');
        attrName.append(std::to_string(nextMadeUp++));
        attrName.push_back('_');
      } while (!taken.insert(attrName).second);
    }
    const XmlType xmlType = XmlTypeOf(def.DataType());
    pugi::xml_node field = fields.append_child("FIELD");
    if (attrName != name) field.append_attribute("fieldname") = name.c_str();
    field.append_attribute("attrname") = attrName.c_str();
    field.append_attribute("fieldtype") = xmlType.fieldType;
    if (def.ReadOnly() || def.DataType() == ftAutoInc) field.append_attribute("readonly") = "true";
    if (def.Required()) field.append_attribute("required") = "true";
    if (xmlType.subType) field.append_attribute("SUBTYPE") = xmlType.subType;
    // For string.uni, WIDTH counts bytes: 20 characters are written as 40, which ReadFields halves
    // again.
    if (IsSizedStringType(def.DataType()) && def.Size() > 0)
      field.append_attribute("WIDTH") = def.DataType() == ftWideString ? def.Size() * 2 : def.Size();
    columns.push_back({attrName, def.DataType()});
  }

  pugi::xml_node rowData = root.append_child("ROWDATA");
  // A row with fewer values than there are columns is written without the rest, which then read
  // back as null. State 0 adds no attribute.
  const auto writeRow = [&](const std::vector<ole::Variant>& values, int state) {
    pugi::xml_node row = rowData.append_child("ROW");
    if (state) row.append_attribute("RowState") = state;
    for (size_t i = 0; i < columns.size() && i < values.size(); ++i) {
      if (values[i].IsNull() || values[i].IsEmpty()) continue;
      row.append_attribute(columns[i].attrName.c_str()) =
          EncodeValue(packet.fieldDefs[static_cast<int>(i)], values[i]).c_str();
    }
  };
  for (const RecordBuffer& r : packet.rows) {
    switch (r.status) {
      case usUnmodified:
        writeRow(r.values, 0);
        break;
      case usInserted:
        writeRow(r.values, kRowInserted);
        break;
      case usDeleted:
        // The before-image is what identifies a deleted row; the current values serve only when
        // there is none.
        writeRow(r.original.empty() ? r.values : r.original, kRowDeleted);
        break;
      case usModified:
        // The two rows must stay adjacent and in this order: ReadPacket joins a row of state 8 to
        // the row of state 1 just before it.
        writeRow(r.original.empty() ? r.values : r.original, kRowOriginal);
        writeRow(r.values, kRowModified);
        break;
    }
  }
  std::ostringstream out;
  // The document has its own declaration node, so pugixml adds none; format_raw puts no
  // indentation or line breaks between elements.
  doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
  return out.str();
}

}  // namespace data
