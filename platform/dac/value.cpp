/*
 * Builds and reads the tagged union that carries data across the driver boundary. The factories
 * name the variant alternative explicitly, and the date factories also normalise their serial or
 * throw. The accessors all go through get(), which compares the kind and never converts. The kind
 * is the variant's index cast to the enum, so the enumerators of Kind and the alternatives of Data
 * must stay in the same order.
 */
#include "platform/dac/value.h"

#include <charconv>
#include <cmath>

#include "platform/dac/iso_datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace dac {

Value Value::integer(std::int64_t v) { return Value(Data(std::in_place_type<std::int64_t>, v)); }
Value Value::real(double v) { return Value(Data(std::in_place_type<double>, v)); }
Value Value::text(std::string v) { return Value(Data(std::in_place_type<std::string>, std::move(v))); }
Value Value::boolean(bool v) { return Value(Data(std::in_place_type<bool>, v)); }
Value Value::blob(Blob v) { return Value(Data(std::in_place_type<Blob>, std::move(v))); }

Value Value::date(rtl::TDateTime serial) {
  // 45000.75 becomes 45000 and -1.25 becomes -1. A serial that is not finite goes on unchanged,
  // and an empty result from NormalizeTimestamp raises the error.
  const auto normal = NormalizeTimestamp(std::isfinite(serial) ? std::trunc(serial) : serial);
  if (!normal) throw rtl::EConvertError(u"Date value out of range");
  // DateSerial and TimestampSerial are separate alternatives, so a date and a timestamp with the
  // same serial do not compare equal.
  return Value(Data(std::in_place_type<DateSerial>, DateSerial{*normal}));
}

Value Value::timestamp(rtl::TDateTime serial) {
  const auto normal = NormalizeTimestamp(serial);
  if (!normal) throw rtl::EConvertError(u"Date-time value out of range");
  return Value(Data(std::in_place_type<TimestampSerial>, TimestampSerial{*normal}));
}

// An integer read through as_real() raises EInvalidCast; callers check kind() first. The reference
// points into this Value and is valid only while the value lives unchanged.
template <typename T>
const T& Value::get(Kind expected) const {
  if (kind() != expected)
    throw rtl::EInvalidCast(
        rtl::FromUtf8(std::string("Database value is ") + KindName(kind()) + ", not " + KindName(expected)));
  return std::get<T>(data_);
}

std::int64_t Value::as_integer() const { return get<std::int64_t>(Kind::Integer); }
double Value::as_real() const { return get<double>(Kind::Real); }
const std::string& Value::as_text() const { return get<std::string>(Kind::Text); }
rtl::TDateTime Value::as_date() const { return get<DateSerial>(Kind::Date).serial; }
rtl::TDateTime Value::as_timestamp() const { return get<TimestampSerial>(Kind::Timestamp).serial; }
bool Value::as_boolean() const { return get<bool>(Kind::Boolean); }
const Blob& Value::as_blob() const { return get<Blob>(Kind::Blob); }

std::string Value::debug_string() const {
  switch (kind()) {
    case Kind::Null:
      return "null";
    case Kind::Integer:
      return "integer " + std::to_string(as_integer());
    case Kind::Real: {
      char buf[32];
      // Without a precision, to_chars writes the shortest text that reads back as the same double,
      // which fits in 32 characters. It adds no terminating zero, hence the end pointer.
      const auto end = std::to_chars(buf, buf + sizeof buf, as_real()).ptr;
      return "real " + std::string(buf, end);
    }
    case Kind::Text:
      return "text '" + as_text() + "'";
    case Kind::Date:
      return "date " + FormatIsoDate(as_date());
    case Kind::Timestamp:
      return "timestamp " + FormatIsoTimestamp(as_timestamp());
    case Kind::Boolean:
      return as_boolean() ? "boolean true" : "boolean false";
    case Kind::Blob:
      return "blob of " + std::to_string(as_blob().size()) + " bytes";
  }
  // Reached only when the kind matches no enumerator, as for a variant left without a value by an
  // exception.
  return "?";
}

const char* KindName(Value::Kind kind) noexcept {
  switch (kind) {
    case Value::Kind::Null:
      return "null";
    case Value::Kind::Integer:
      return "integer";
    case Value::Kind::Real:
      return "real";
    case Value::Kind::Text:
      return "text";
    case Value::Kind::Date:
      return "date";
    case Value::Kind::Timestamp:
      return "timestamp";
    case Value::Kind::Boolean:
      return "boolean";
    case Value::Kind::Blob:
      return "blob";
  }
  return "?";
}

}  // namespace dac
