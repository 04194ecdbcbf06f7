#pragma once
// The platform's basic types as the module's code names them.
#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

using String = std::u16string;  // UTF-16; converted to UTF-8 only at I/O boundaries
using StringView = std::u16string_view;
using Char = char16_t;  // one UTF-16 code unit
using Byte = std::uint8_t;
using SmallInt = std::int16_t;
using Word = std::uint16_t;
using Integer = std::int32_t;
using Cardinal = std::uint32_t;
using Int64 = std::int64_t;
using Extended = long double;  // 80-bit on x86-64: the rounding routines depend on the width
using Single = float;
using Double = double;
using TDateTime = double;  // days since 1899-12-30; the fraction is the time of day

}  // namespace rtl

namespace rtl {

// Fixed-point currency: an integer count of ten-thousandths (four decimals), as the
// platform's Currency type stores it.
struct Currency {
  Int64 scaled = 0;  // value * 10000
  static constexpr Int64 kScale = 10000;
  friend constexpr bool operator==(Currency a, Currency b) { return a.scaled == b.scaled; }
  friend constexpr auto operator<=>(Currency a, Currency b) { return a.scaled <=> b.scaled; }
};

}  // namespace rtl
