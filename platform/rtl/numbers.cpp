#include "platform/rtl/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/rtl/decimal_digits.h"
#include "platform/rtl/exceptions.h"

namespace rtl {
namespace {

constexpr int kGeneralPrecision = 15;

[[noreturn]] void InvalidValue(StringView s, const char16_t* kind) {
  String message = u"'";
  message.append(s);
  message.append(u"' is not a valid ");
  message.append(kind);
  throw EConvertError(std::move(message));
}

bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }

int HexDigit(Char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// Leading blanks, an optional sign, then decimal digits within [min, max] or, after "$", "x"
// or "0x", hexadecimal digits of at most the type's width: a bit pattern, so "$FFFFFFFF" is
// -1 as an Integer, as the platform reads it.
bool ParseInteger(StringView s, Int64 min, Int64 max, Int64& out) {
  size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  const bool hex =
      i < s.size() && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X' ||
                       (s[i] == u'0' && i + 1 < s.size() && (s[i + 1] == u'x' || s[i + 1] == u'X')));
  if (hex) i += s[i] == u'0' ? 2 : 1;
  if (i == s.size()) return false;
  unsigned long long value = 0;
  if (hex) {
    const unsigned long long pattern = static_cast<unsigned long long>(max) * 2 + 1;  // all bits of the type
    for (; i < s.size(); ++i) {
      const int digit = HexDigit(s[i]);
      if (digit < 0 || value > pattern >> 4) return false;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    // Sign-extend the pattern to 64 bits before the sign applies.
    const unsigned long long signBit = pattern - (pattern >> 1);
    if ((value & signBit) != 0) value |= ~pattern;
    const auto signedValue = static_cast<Int64>(negative ? 0ULL - value : value);
    if (signedValue < min || signedValue > max) return false;
    out = signedValue;
    return true;
  }
  const unsigned long long limit =
      negative ? 0ULL - static_cast<unsigned long long>(min) : static_cast<unsigned long long>(max);
  for (; i < s.size(); ++i) {
    if (!IsDigit(s[i])) return false;
    const unsigned digit = static_cast<unsigned>(s[i] - u'0');
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  out = negative ? static_cast<Int64>(0ULL - value) : static_cast<Int64>(value);
  return true;
}

// A decimal number in text: sign, the significant digits without leading zeros, and the
// power of ten that the last of them stands for.
struct DecimalText {
  bool negative = false;
  std::string digits;
  long long exponent = 0;
};

// Spaces around, sign, digits with one optional separator, optional exponent.
bool ParseDecimalText(StringView s, Char separator, DecimalText& out) {
  // Expects a freshly constructed out, because digits and exponent are accumulated onto it.
  size_t begin = 0;
  size_t end = s.size();
  while (begin < end && s[begin] == u' ') ++begin;
  while (end > begin && s[end - 1] == u' ') --end;
  size_t i = begin;
  if (i < end && (s[i] == u'+' || s[i] == u'-')) out.negative = s[i++] == u'-';
  bool anyDigit = false;
  bool afterSeparator = false;
  for (; i < end; ++i) {
    const Char c = s[i];
    if (IsDigit(c)) {
      anyDigit = true;
      // Leading zeros are not stored but still lower the exponent after the separator: "0,05"
      // gives digits "5" and exponent -2, "12,50" gives "1250" and -2.
      if (!out.digits.empty() || c != u'0') out.digits.push_back(static_cast<char>(c));
      if (afterSeparator) --out.exponent;
    } else if (c == separator && !afterSeparator) {
      afterSeparator = true;
    } else {
      break;
    }
  }
  if (!anyDigit) return false;
  if (i < end && (s[i] == u'E' || s[i] == u'e')) {
    ++i;
    bool exponentNegative = false;
    if (i < end && (s[i] == u'+' || s[i] == u'-')) exponentNegative = s[i++] == u'-';
    if (i == end) return false;
    long long exponent = 0;
    for (; i < end && IsDigit(s[i]); ++i) {
      // Beyond this the value is zero or out of every range anyway.
      if (exponent < 1000000) exponent = exponent * 10 + (s[i] - u'0');
    }
    out.exponent += exponentNegative ? -exponent : exponent;
  }
  return i == end;
}

}  // namespace

String IntToStr(Int64 v) {
  String out;
  if (v < 0) out.push_back(u'-');
  // Negates as unsigned, since the smallest Int64 has no positive counterpart.
  detail::AppendUnsigned(
      out, v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v));
  return out;
}

String IntToHex(Int64 v, int digits) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  String reversed;
  auto u = static_cast<unsigned long long>(v);
  // Runs at least once so that zero gives "0". Digits come out lowest first, so padding goes at
  // the end: 255 with four digits is "FF", then "FF00", then reversed to "00FF".
  do {
    reversed.push_back(kHex[u & 0xF]);
    u >>= 4;
  } while (u != 0);
  if (digits > static_cast<int>(reversed.size()))
    reversed.append(static_cast<size_t>(digits) - reversed.size(), u'0');
  return String(reversed.rbegin(), reversed.rend());
}

bool TryStrToInt(StringView s, Integer& out) {
  Int64 v = 0;
  if (!ParseInteger(s, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max(), v))
    return false;
  out = static_cast<Integer>(v);
  return true;
}

bool TryStrToInt64(StringView s, Int64& out) {
  return ParseInteger(s, std::numeric_limits<Int64>::min(), std::numeric_limits<Int64>::max(), out);
}

Integer StrToInt(StringView s) {
  Integer v = 0;
  if (!TryStrToInt(s, v)) InvalidValue(s, u"integer value");
  return v;
}

Int64 StrToInt64(StringView s) {
  Int64 v = 0;
  if (!TryStrToInt64(s, v)) InvalidValue(s, u"integer value");
  return v;
}

Integer StrToIntDef(StringView s, Integer def) {
  Integer v = 0;
  return TryStrToInt(s, v) ? v : def;
}

Int64 StrToInt64Def(StringView s, Int64 def) {
  Int64 v = 0;
  return TryStrToInt64(s, v) ? v : def;
}

String FloatToStr(Extended v, const TFormatSettings& fs) {
  String out;
  detail::AppendGeneral(out, detail::ToDecimal(v), kGeneralPrecision, 0, fs);
  return out;
}

bool TryStrToFloat(StringView s, Extended& out, const TFormatSettings& fs) {
  DecimalText text;
  if (!ParseDecimalText(s, fs.DecimalSeparator, text)) return false;
  if (text.digits.empty()) {
    out = text.negative ? -0.0L : 0.0L;
    return true;
  }
  std::string ascii = text.digits;
  ascii += 'e';
  ascii += std::to_string(text.exponent);
  Extended value = 0;
  const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Too large is not a valid value. Below the normal range from_chars gives up even where a
    // subnormal holds the value; strtold rounds to it (or to zero below the subnormals too).
    // The text is digits and an exponent, with no decimal point the C locale could misread.
    const long long magnitude = text.exponent + static_cast<long long>(text.digits.size());
    if (magnitude > 0) return false;
    value = std::strtold(ascii.c_str(), nullptr);
  } else if (error != std::errc() || end != ascii.data() + ascii.size()) {
    return false;
  }
  out = text.negative ? -value : value;
  return true;
}

Extended StrToFloat(StringView s, const TFormatSettings& fs) {
  Extended v = 0;
  if (!TryStrToFloat(s, v, fs)) InvalidValue(s, u"floating point value");
  return v;
}

Extended StrToFloatDef(StringView s, Extended def, const TFormatSettings& fs) {
  Extended v = 0;
  return TryStrToFloat(s, v, fs) ? v : def;
}

String CurrToStr(Currency v, const TFormatSettings& fs) {
  String out;
  // At most 19 digits: the general format with that precision is exact and never exponential.
  detail::AppendGeneral(out, detail::ToDecimal(v), 19, 0, fs);
  return out;
}

bool TryStrToCurr(StringView s, Currency& out, const TFormatSettings& fs) {
  DecimalText text;
  if (!ParseDecimalText(s, fs.DecimalSeparator, text)) return false;
  // Scale to ten-thousandths: keep the digits that stand for 10^-4 and above.
  const long long shift = text.exponent + 4;
  const long long length = static_cast<long long>(text.digits.size());
  // The count of leading digits that make whole ten-thousandths. "1,23455" has digits "123455" and
  // exponent -5, so shift is -1 and keep is 5: 12345 is kept, and the next digit, 5, rounds it to
  // 12346, which is 1,2346.
  const long long keep = length + shift;
  // Comes before the length test so that zero with a huge exponent is still zero.
  if (text.digits.empty()) {
    out = Currency{};
    return true;
  }
  // More than 20 places is beyond Int64; refusing here also bounds the loop and keeps magnitude
  // within 128 bits.
  if (keep > 20) return false;
  unsigned __int128 magnitude = 0;
  for (long long i = 0; i < keep; ++i) {
    magnitude =
        magnitude * 10 + static_cast<unsigned>(i < length ? text.digits[static_cast<size_t>(i)] - '0' : 0);
  }
  // With keep at 0 the first digit alone decides, so "0,00005" becomes one ten-thousandth. A
  // negative keep means less than half of one, which gives zero.
  if (keep >= 0 && keep < length && text.digits[static_cast<size_t>(keep)] >= '5') ++magnitude;
  const unsigned __int128 limit =
      text.negative ? static_cast<unsigned __int128>(1) << 63 : (static_cast<unsigned __int128>(1) << 63) - 1;
  if (magnitude > limit) return false;
  const auto bits = static_cast<unsigned long long>(magnitude);
  out.scaled = text.negative ? static_cast<Int64>(0ULL - bits) : static_cast<Int64>(bits);
  return true;
}

Currency StrToCurr(StringView s, const TFormatSettings& fs) {
  Currency v;
  if (!TryStrToCurr(s, v, fs)) InvalidValue(s, u"floating point value");
  return v;
}

Currency DoubleToCurrency(double v) {
  const Extended scaled = static_cast<Extended>(v) * Currency::kScale;
  const Extended floor = std::floor(scaled);
  const Extended fraction = scaled - floor;
  Extended rounded = floor;
  // Ties go to the even neighbour. floor rounds down, so a scaled -2.5 splits into -3 and 0.5; -3
  // is odd, so the result is -2.
  if (fraction > 0.5L || (fraction == 0.5L && std::fmod(floor, 2.0L) != 0)) rounded += 1;
  constexpr Extended kTwo63 = 9223372036854775808.0L;
  // The negated range test also refuses NaN, for which both comparisons are false. The upper bound
  // is exclusive because 2^63 does not fit in Int64.
  if (!(rounded >= -kTwo63 && rounded < kTwo63)) throw EInvalidOp(u"Invalid floating point operation");
  return Currency{static_cast<Int64>(rounded)};
}

double CurrencyToDouble(Currency c) {
  return static_cast<double>(static_cast<Extended>(c.scaled) / Currency::kScale);
}

}  // namespace rtl
