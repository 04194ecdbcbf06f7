#pragma once
// The platform's Format: printf-like formatting over a list of typed arguments.
//   "%" [index ":"] ["-"] [width] ["." precision] type, width and precision may be "*".
// Types: d u x (integers; the precision is the minimum digit count), s (the precision
// truncates), f n e g (floats, rounded half away from zero; n groups thousands), %% a percent.
// f and n take the precision as decimals (default 2); e as significant digits, 2 to 18
// (default 15), with a signed exponent of at least 3 digits; g as FloatToStr's precision.
#include <initializer_list>
#include <type_traits>

#include "platform/api.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/types.h"

namespace rtl {

// One argument of Format: a string, an integer or a float, as the caller passed it.
class PLATFORM_API FormatArg {
 public:
  enum class Kind { String, Integer, Float };

  FormatArg(const Char* s) : kind_(Kind::String), string_(s) {}
  FormatArg(StringView s) : kind_(Kind::String), string_(s) {}
  FormatArg(const String& s) : kind_(Kind::String), string_(s) {}
  template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                             !std::is_same_v<T, Char> && !std::is_same_v<T, char>,
                                         int> = 0>
  FormatArg(T v) : kind_(Kind::Integer), integer_(static_cast<Int64>(v)), wide_(sizeof(T) > 4) {}
  template <typename T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
  FormatArg(T v) : kind_(Kind::Float), float_(static_cast<Extended>(v)) {}
  FormatArg(bool) = delete;

  Kind kind() const noexcept { return kind_; }
  StringView string() const noexcept { return string_; }
  Int64 integer() const noexcept { return integer_; }
  // An argument of 64 bits (Int64): unsigned and hex forms show all 64 bits.
  bool wide() const noexcept { return wide_; }
  Extended floating() const noexcept { return float_; }

 private:
  Kind kind_;
  StringView string_;
  Int64 integer_ = 0;
  bool wide_ = false;
  Extended float_ = 0;
};

// Raises EConvertError "Format '<fmt>' invalid or incompatible with argument" for a bad
// specifier or an argument of the wrong kind, and "No argument for format '<fmt>'" when the
// arguments run out. The strings of the arguments must outlive the call.
PLATFORM_API String Format(StringView fmt, std::initializer_list<FormatArg> args,
                           const TFormatSettings& fs = FormatSettings());

}  // namespace rtl
