// FormatFloat with an arbitrary pattern and value must never crash or read out of bounds,
// and must keep two cheap invariants: a one-section pattern with a 0 placeholder always
// shows a digit for a finite value, and a plain "0.000" pattern reads back within half its last digit.
// FormatCurr gets the same pattern with the value bytes read as a Currency.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/rtl/format_float.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/utf.h"

namespace {

// Unquoted ';' and '0' in the pattern.
struct PatternShape {
  bool sections = false;
  bool zeroPlaceholder = false;
};

PatternShape Shape(rtl::StringView pattern) {
  PatternShape shape;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i];
    if (c == u'\'' || c == u'"') {
      const size_t close = pattern.find(c, i + 1);
      if (close == rtl::StringView::npos) break;
      i = close;
    } else if (c == u';') {
      shape.sections = true;
    } else if (c == u'0') {
      shape.zeroPlaceholder = true;
    }
  }
  return shape;
}

bool HasDigit(rtl::StringView text) {
  for (const char16_t c : text) {
    if (c >= u'0' && c <= u'9') return true;
  }
  return false;
}

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void FormatAndCheck(rtl::StringView pattern, rtl::Extended value, rtl::Currency money,
                    const rtl::TFormatSettings& fs) {
  const PatternShape shape = Shape(pattern);
  const bool showsDigit = !shape.sections && shape.zeroPlaceholder;
  const rtl::String text = rtl::FormatFloat(pattern, value, fs);
  if (showsDigit && std::isfinite(value)) Check(HasDigit(text));
  const rtl::String moneyText = rtl::FormatCurr(pattern, money, fs);
  if (showsDigit) Check(HasDigit(moneyText));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const rtl::TFormatSettings spanish;
  static const rtl::TFormatSettings invariant = rtl::TFormatSettings::Invariant();
  if (size < 2) return 0;

  // Byte 0 chooses how the value is read and how many decimals the read-back check uses;
  // the next 8 (a double) or 10 (an 80-bit Extended, any bit pattern) bytes are the value.
  const std::uint8_t mode = data[0];
  rtl::Extended value = 1234.5;
  rtl::Currency money{12345000};
  if (size >= 9) std::memcpy(&money.scaled, data + 1, sizeof money.scaled);
  size_t used = 1;
  if ((mode & 1) != 0 && size >= 11) {
    std::memcpy(&value, data + 1, 10);
    used = 11;
  } else if (size >= 9) {
    double d = 0;
    std::memcpy(&d, data + 1, sizeof d);
    value = d;
    used = 9;
  }
  const auto* rest = reinterpret_cast<const char*>(data + used);
  const size_t restSize = size - used;

  const rtl::String utf8Pattern = rtl::FromUtf8(std::string_view(rest, restSize));
  rtl::String utf16Pattern(restSize / 2, u'\0');
  std::memcpy(utf16Pattern.data(), rest, utf16Pattern.size() * 2);
  FormatAndCheck(utf8Pattern, value, money, spanish);
  FormatAndCheck(utf16Pattern, value, money, invariant);

  if (std::isfinite(value) && std::fabs(value) < 1e15L) {
    const int decimals = (mode >> 1) % 8;
    rtl::String plain = u"0";
    if (decimals > 0) plain += u"." + rtl::String(static_cast<size_t>(decimals), u'0');
    const rtl::Extended back = rtl::StrToFloat(rtl::FormatFloat(plain, value, spanish), spanish);
    const rtl::Extended tolerance = 0.5L * std::pow(10.0L, -decimals) + std::fabs(value) * 1e-17L + 1e-30L;
    Check(std::fabs(back - value) <= tolerance);
  }
  return 0;
}
