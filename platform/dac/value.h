#pragma once
// A value crossing the driver boundary: what a parameter carries in and a column gives out.
// Dates and timestamps are TDateTime serials kept normalised (whole days; milliseconds), so
// a value written and read back compares equal.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/api.h"
#include "platform/rtl/types.h"

namespace dac {

using Blob = std::vector<rtl::Byte>;

class PLATFORM_API Value {
 public:
  enum class Kind { Null, Integer, Real, Text, Date, Timestamp, Boolean, Blob };

  Value() noexcept = default;  // null
  static Value null() noexcept { return {}; }
  static Value integer(std::int64_t v);
  static Value real(double v);
  // UTF-8 text.
  static Value text(std::string v);
  // Keeps the day part (toward zero), as DateOf does.
  static Value date(rtl::TDateTime serial);
  // Rounded to the millisecond; a time of day alone is a serial below 1. Both raise
  // rtl::EConvertError for a value that is not a finite date of years 1..9999.
  static Value timestamp(rtl::TDateTime serial);
  static Value boolean(bool v);
  static Value blob(Blob v);

  Kind kind() const noexcept { return static_cast<Kind>(data_.index()); }
  bool is_null() const noexcept { return kind() == Kind::Null; }

  // Each accessor requires its kind and raises rtl::EInvalidCast otherwise.
  std::int64_t as_integer() const;
  double as_real() const;
  const std::string& as_text() const;
  rtl::TDateTime as_date() const;
  rtl::TDateTime as_timestamp() const;
  bool as_boolean() const;
  const Blob& as_blob() const;

  bool operator==(const Value&) const = default;

  // A short readable form for messages and test output ("integer 5", "text 'a'").
  std::string debug_string() const;

 private:
  struct DateSerial {
    rtl::TDateTime serial;
    bool operator==(const DateSerial&) const = default;
  };
  struct TimestampSerial {
    rtl::TDateTime serial;
    bool operator==(const TimestampSerial&) const = default;
  };
  using Data = std::variant<std::monostate, std::int64_t, double, std::string, DateSerial, TimestampSerial,
                            bool, Blob>;

  explicit Value(Data data) : data_(std::move(data)) {}
  template <typename T>
  const T& get(Kind expected) const;

  Data data_;
};

PLATFORM_API const char* KindName(Value::Kind kind) noexcept;

}  // namespace dac
