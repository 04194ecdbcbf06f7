#include "platform/dac/postgres/pg_types.h"

#include <charconv>
#include <cstdint>

#include "platform/dac/bind_value.h"
#include "platform/dac/iso_datetime.h"

namespace dac {
namespace {

// from_chars skips no leading blanks and takes no plus sign. A number must fill the whole text, so
// "12x", empty text and a value beyond 64 bits all give nullopt.
std::optional<std::int64_t> ReadInteger(std::string_view text) {
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// NUMERIC and float8 come as decimal text; from_chars rounds it correctly to the nearest double.
std::optional<double> ReadReal(std::string_view text) {
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The words NaN, Infinity and -Infinity, which the server writes for special values, pass this
  // check too, since from_chars reads them in any case.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// After the two-character prefix each byte takes two digits, so the length must be even: "\x0a0b"
// has 6 characters and gives the 2 bytes 10 and 11. The prefix alone is an empty blob, not an
// error.
std::optional<Value> ReadBytea(std::string_view text) {
  // Hex output ("\x0a0b"), the server default since 9.0.
  if (text.size() < 2 || text[0] != '\\' || text[1] != 'x' || text.size() % 2 != 0) return std::nullopt;
  Blob bytes;
  bytes.reserve((text.size() - 2) / 2);
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 2; i < text.size(); i += 2) {
    const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<rtl::Byte>(hi * 16 + lo));
  }
  return Value::blob(std::move(bytes));
}

}  // namespace

Oid ParameterOid(DataType type) {
  switch (type) {
    case DataType::String:
    case DataType::Memo:
      return pg_oid::kText;
    case DataType::FixedChar:
      return pg_oid::kBpchar;
    case DataType::SmallInt:
      return pg_oid::kInt2;
    case DataType::Integer:
    case DataType::Word:  // 0..65535 does not fit int2
    case DataType::AutoInc:
      return pg_oid::kInt4;
    case DataType::LargeInt:
      return pg_oid::kInt8;
    case DataType::Float:
      return pg_oid::kFloat8;
    case DataType::Currency:
    case DataType::Bcd:
      // Sent as numeric rather than money, because the text form of money depends on the server's
      // lc_monetary setting.
      return pg_oid::kNumeric;
    case DataType::Date:
      return pg_oid::kDate;
    case DataType::Time:
      return pg_oid::kTime;
    case DataType::DateTime:
      return pg_oid::kTimestamp;
    case DataType::Boolean:
      return pg_oid::kBool;
    case DataType::Blob:
      return pg_oid::kBytea;
  }
  // Reached only by a type without a case above. The switch has no default, so a compiler can warn
  // when a new enumerator is left out.
  return pg_oid::kText;
}

Oid ArrayParameterOid(DataType type) {
  switch (ParameterOid(type)) {
    case pg_oid::kText:
      return 1009;
    case pg_oid::kBpchar:
      return 1014;
    case pg_oid::kInt2:
      return 1005;
    case pg_oid::kInt4:
      return 1007;
    case pg_oid::kInt8:
      return 1016;
    case pg_oid::kFloat8:
      return 1022;
    case pg_oid::kNumeric:
      return 1231;
    case pg_oid::kDate:
      return 1182;
    case pg_oid::kTime:
      return 1183;
    case pg_oid::kTimestamp:
      return 1115;
    case pg_oid::kBool:
      return 1000;
    default:
      return 0;
  }
}

std::string ArrayParameterText(DataType type, std::span<const Value> values) {
  // Every element quoted, so that no text can end the element or the array early.
  std::string literal = "{";
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (k > 0) literal += ',';
    if (values[k].is_null()) {
      literal += "NULL";
      continue;
    }
    literal += '"';
    for (const char c : ParameterText(type, values[k])) {
      if (c == '"' || c == '\\') literal += '\\';
      literal += c;
    }
    literal += '"';
  }
  literal += '}';
  return literal;
}

// The kind of the value chooses the format; the declared type matters only for timestamps. Null
// gives the same empty string as empty text, so the caller must tell the two apart before calling.
std::string ParameterText(DataType type, const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Integer:
      return std::to_string(value.as_integer());
    case Value::Kind::Real:
      return RealText(value.as_real());
    case Value::Kind::Text:
      return value.as_text();
    case Value::Kind::Date:
      return FormatIsoDate(value.as_date());
    case Value::Kind::Timestamp:
      // A time of day is held as a timestamp, so only the declared type tells that the date part
      // must be dropped.
      return type == DataType::Time ? FormatIsoTime(value.as_timestamp())
                                    : FormatIsoTimestamp(value.as_timestamp());
    case Value::Kind::Boolean:
      return value.as_boolean() ? "true" : "false";
    case Value::Kind::Null:
    case Value::Kind::Blob:
      break;
  }
  return {};
}

// Starts from a default ColumnInfo and sets only what the OID and modifier tell. An OID without a
// case keeps the default type.
ColumnInfo DescribeColumn(const char* name, Oid type, int modifier) {
  ColumnInfo info;
  info.name = name != nullptr ? name : "";
  switch (type) {
    case pg_oid::kInt2:
      info.type = DataType::SmallInt;
      break;
    case pg_oid::kInt4:
      info.type = DataType::Integer;
      break;
    case pg_oid::kInt8:
    case pg_oid::kOid:
      info.type = DataType::LargeInt;
      break;
    case pg_oid::kFloat4:
    case pg_oid::kFloat8:
      info.type = DataType::Float;
      break;
    case pg_oid::kNumeric:
      info.type = DataType::Bcd;
      // The modifier is ((precision << 16) | scale) + 4. For numeric(10,2) it is 655366; less 4,
      // the high half gives 10 and the low half 2. A numeric without declared limits has -1, which
      // leaves precision and scale at their defaults.
      if (modifier >= 4) {
        info.precision = ((modifier - 4) >> 16) & 0xFFFF;
        info.scale = (modifier - 4) & 0xFFFF;
      }
      break;
    case pg_oid::kMoney:
      info.type = DataType::Currency;
      break;
    case pg_oid::kBool:
      info.type = DataType::Boolean;
      break;
    case pg_oid::kDate:
      info.type = DataType::Date;
      break;
    case pg_oid::kTime:
    case pg_oid::kTimeTz:
      info.type = DataType::Time;
      break;
    case pg_oid::kTimestamp:
    case pg_oid::kTimestampTz:
      info.type = DataType::DateTime;
      break;
    case pg_oid::kBytea:
      info.type = DataType::Blob;
      break;
    case pg_oid::kBpchar:
      info.type = DataType::FixedChar;
      // The length is stored with 4 added, so char(10) arrives as 14. Without a declared length
      // the modifier is -1 and the size becomes 0.
      info.size = modifier >= 4 ? modifier - 4 : 0;
      break;
    case pg_oid::kVarchar:
      info.size = modifier >= 4 ? modifier - 4 : 0;
      break;
    case pg_oid::kText:
      info.type = DataType::Memo;
      break;
    default:
      break;  // a string, as text
  }
  return info;
}

std::optional<Value> ReadFieldText(Oid type, std::string_view text) {
  switch (type) {
    case pg_oid::kInt2:
    case pg_oid::kInt4:
    case pg_oid::kInt8:
    case pg_oid::kOid:
      if (auto v = ReadInteger(text)) return Value::integer(*v);
      return std::nullopt;
    case pg_oid::kFloat4:
    case pg_oid::kFloat8:
    case pg_oid::kNumeric:
      if (auto v = ReadReal(text)) return Value::real(*v);
      return std::nullopt;
    case pg_oid::kBool:
      // Boolean output is the single letter t or f, unlike the words ParameterText sends, which
      // the server accepts as input.
      if (text == "t" || text == "f") return Value::boolean(text == "t");
      return std::nullopt;
    case pg_oid::kDate:
      if (auto v = ParseIsoDate(text)) return Value::date(*v);
      return std::nullopt;
    case pg_oid::kTimestamp:
    case pg_oid::kTimestampTz:
      if (auto v = ParseIsoTimestamp(text)) return Value::timestamp(*v);
      return std::nullopt;
    case pg_oid::kTime:
    case pg_oid::kTimeTz:
      // Becomes a timestamp value, the same kind ParameterText expects for a time.
      if (auto v = ParseIsoTime(text)) return Value::timestamp(*v);
      return std::nullopt;
    case pg_oid::kBytea:
      return ReadBytea(text);
    default:
      return Value::text(std::string(text));
  }
}

}  // namespace dac
