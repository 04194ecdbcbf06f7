/*
 * Converts a bound value to the form its declared type travels as, or raises an error naming the
 * parameter. CoerceForBind lets null through, then picks one converter by the declared type. That
 * converter switches on the kind the value already has: a fitting kind passes unchanged, a
 * convertible one is rebuilt, and the rest end in Refuse, which throws. No state is kept between
 * calls.
 */
#include "platform/dac/bind_value.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/dac/database_error.h"
#include "platform/dac/iso_datetime.h"
#include "platform/dac/name_compare.h"
#include "platform/rtl/exceptions.h"

namespace dac {
namespace {

// Being noreturn, it lets a converter end in this call without returning a value. A reason in
// `why` follows a colon, as in "of type smallint: out of range".
[[noreturn]] void Refuse(std::string_view name, DataType type, const Value& value,
                         std::string_view why = {}) {
  // The value itself stays out of the message: it may be anything, a secret included.
  std::string message = std::string("Cannot bind a ") + KindName(value.kind()) + " value to parameter '" +
                        std::string(name) + "' of type " + std::string(DataTypeName(type));
  if (!why.empty()) message += ": " + std::string(why);
  ThrowDatabaseError(message);
}

// from_chars takes a leading minus but not a plus, so one plus is stepped over. The end check
// refuses trailing characters, as in "12x", and a number too large for 64 bits fails through ec.
bool ParseWholeInteger(std::string_view text, std::int64_t& out) {
  const char* first = text.data();
  if (!text.empty() && text.front() == '+') ++first;
  const auto [end, ec] = std::from_chars(first, text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && first != end;
}

// Works like ParseWholeInteger but for doubles: "+1.5e3" gives 1500, while "1.5 " is refused for
// its trailing space.
bool ParseWholeReal(std::string_view text, double& out) {
  const char* first = text.data();
  if (!text.empty() && text.front() == '+') ++first;
  const auto [end, ec] = std::from_chars(first, text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && first != end;
}

// [+-]digits[.digits] or [+-].digits: what a decimal column accepts without loss.
bool IsDecimalText(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Digits on both sides of the point are counted together, so "5." and ".5" pass with one each
  // while "-" and "." fail with none. The exponent in "1e5" stops the scan early and fails the
  // length test.
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  return digits > 0 && i == text.size();
}

Value ToInteger(std::string_view name, DataType type, const Value& value) {
  std::int64_t v = 0;
  switch (value.kind()) {
    case Value::Kind::Integer:
      v = value.as_integer();
      break;
    case Value::Kind::Boolean:
      v = value.as_boolean() ? 1 : 0;
      break;
    case Value::Kind::Real: {
      const double d = value.as_real();
      // The bound lies just under 2^63, about 9.223e18, so the cast below cannot overflow, which
      // would be undefined. 3.0 passes as 3; 3.5, NaN and the infinities are refused.
      if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 9.2e18) Refuse(name, type, value);
      v = static_cast<std::int64_t>(d);
      break;
    }
    case Value::Kind::Text:
      if (!ParseWholeInteger(value.as_text(), v)) Refuse(name, type, value);
      break;
    default:
      Refuse(name, type, value);
  }
  // The full 64-bit range stands unless a narrower type replaces it, as for LargeInt. 40000 fits
  // Word but is out of range for SmallInt.
  std::int64_t low = std::numeric_limits<std::int64_t>::min(),
               high = std::numeric_limits<std::int64_t>::max();
  if (type == DataType::SmallInt) low = -32768, high = 32767;
  if (type == DataType::Word) low = 0, high = 65535;
  if (type == DataType::Integer || type == DataType::AutoInc) low = -2147483648LL, high = 2147483647LL;
  if (v < low || v > high) Refuse(name, type, value, "out of range");
  return Value::integer(v);
}

Value ToReal(std::string_view name, DataType type, const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Real:
      return value;
    case Value::Kind::Integer:
      // Integers beyond 2^53 may be rounded here, since a double holds 53 significant bits.
      return Value::real(static_cast<double>(value.as_integer()));
    case Value::Kind::Text: {
      double d = 0;
      if (ParseWholeReal(value.as_text(), d)) return Value::real(d);
      break;
    }
    default:
      break;
  }
  Refuse(name, type, value);
}

// Checks the value but never converts it, so decimal text keeps its exact digits instead of
// passing through a double.
Value ToDecimal(std::string_view name, DataType type, const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Integer:
      return value;
    case Value::Kind::Real:
      if (std::isfinite(value.as_real())) return value;
      break;
    case Value::Kind::Text:
      if (IsDecimalText(value.as_text())) return value;
      break;
    default:
      break;
  }
  Refuse(name, type, value);
}

// The serial a date-like value stands for; nullopt when it is not date-like.
std::optional<rtl::TDateTime> SerialOf(const Value& value, DataType type) {
  switch (value.kind()) {
    case Value::Kind::Date:
      return value.as_date();
    case Value::Kind::Timestamp:
      return value.as_timestamp();
    // Plain numbers are taken as day serials, with the time of day in the fraction.
    case Value::Kind::Real:
      return value.as_real();
    case Value::Kind::Integer:
      return static_cast<double>(value.as_integer());
    case Value::Kind::Text:
      // The declared type, not the look of the text, decides which ISO form is expected.
      if (type == DataType::Date) return ParseIsoDate(value.as_text());
      if (type == DataType::Time) return ParseIsoTime(value.as_text());
      return ParseIsoTimestamp(value.as_text());
    default:
      return std::nullopt;
  }
}

Value ToDateTime(std::string_view name, DataType type, const Value& value) {
  const auto serial = SerialOf(value, type);
  if (!serial) Refuse(name, type, value);
  // An EConvertError raised while the value is built becomes a refusal that names the parameter.
  try {
    if (type == DataType::Date) return Value::date(*serial);
    if (type == DataType::DateTime) return Value::timestamp(*serial);
    // A time of day alone: drop the day, and keep a fraction that rounds up within the day.
    if (!std::isfinite(*serial)) Refuse(name, type, value);
    // 45000.75 becomes 0.75, and -1.25 becomes 0.25 because the sign goes with the day.
    const Value time = Value::timestamp(std::fabs(*serial - std::trunc(*serial)));
    // A fraction just below 1 may round up to a whole day; the last millisecond, 23:59:59.999,
    // then takes its place.
    return time.as_timestamp() >= 1.0 ? Value::timestamp(86399999.0 / 86400000.0) : time;
  } catch (const rtl::EConvertError&) {
    Refuse(name, type, value, "out of range");
  }
}

Value ToBoolean(std::string_view name, DataType type, const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Boolean:
      return value;
    case Value::Kind::Integer:
      return Value::boolean(value.as_integer() != 0);
    case Value::Kind::Text: {
      const auto& t = value.as_text();
      // SameName ignores case, so "TRUE" counts too. Text in neither list, such as "yes", is
      // refused rather than read as false.
      for (std::string_view yes : {"true", "t", "1"})
        if (SameName(t, yes)) return Value::boolean(true);
      for (std::string_view no : {"false", "f", "0"})
        if (SameName(t, no)) return Value::boolean(false);
      break;
    }
    default:
      break;
  }
  Refuse(name, type, value);
}

// Needs no parameter name because it never refuses: each kind but null has a text form, and null
// comes back as it is.
Value ToText(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Text:
      return value;
    case Value::Kind::Integer:
      return Value::text(std::to_string(value.as_integer()));
    case Value::Kind::Real:
      return Value::text(RealText(value.as_real()));
    case Value::Kind::Date:
      return Value::text(FormatIsoDate(value.as_date()));
    case Value::Kind::Timestamp:
      return Value::text(FormatIsoTimestamp(value.as_timestamp()));
    case Value::Kind::Boolean:
      return Value::text(value.as_boolean() ? "true" : "false");
    case Value::Kind::Blob: {
      const auto& b = value.as_blob();
      // The bytes are copied as they are, without a check of their encoding.
      return Value::text(std::string(b.begin(), b.end()));
    }
    case Value::Kind::Null:
      break;
  }
  return value;
}

}  // namespace

std::string RealText(double v) {
  char buf[32];
  // The longest result, such as "-1.7976931348623157e+308", has 24 characters, so the buffer
  // suffices. to_chars writes no terminator, hence the string is built from two pointers.
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  return std::string(buf, end);
}

Value CoerceForBind(std::string_view name, DataType type, const Value& value) {
  // Null has to leave first, because converters such as ToInteger would refuse it.
  if (value.is_null()) return value;
  switch (type) {
    case DataType::String:
    case DataType::FixedChar:
    case DataType::Memo:
      return ToText(value);
    case DataType::SmallInt:
    case DataType::Integer:
    case DataType::LargeInt:
    case DataType::Word:
    case DataType::AutoInc:
      return ToInteger(name, type, value);
    case DataType::Float:
      return ToReal(name, type, value);
    case DataType::Currency:
    case DataType::Bcd:
      return ToDecimal(name, type, value);
    case DataType::Date:
    case DataType::Time:
    case DataType::DateTime:
      return ToDateTime(name, type, value);
    case DataType::Boolean:
      return ToBoolean(name, type, value);
    case DataType::Blob:
      // Text becomes a blob byte for byte; other kinds, numbers and dates among them, are refused.
      if (value.kind() == Value::Kind::Blob) return value;
      if (value.kind() == Value::Kind::Text)
        return Value::blob(Blob(value.as_text().begin(), value.as_text().end()));
      Refuse(name, type, value);
  }
  // Reached only by a type value outside the enumerators handled above.
  Refuse(name, type, value);
}

}  // namespace dac
