#include "platform/rtl/decimal_digits.h"

#include <cmath>
#include <cstdio>

namespace rtl::detail {
namespace {

constexpr int kExtendedDigits = 18;

void StripTrailingZeros(DecimalDigits& d) {
  while (d.count > 0 && d.digits[static_cast<size_t>(d.count - 1)] == '0') --d.count;
  if (d.count == 0) d.exponent = 0;
}

// Keeps the first `keep` digits, rounding half away from zero on the next one.
void RoundAt(DecimalDigits& d, int keep) {
  if (d.special != DecimalDigits::Special::None || keep >= d.count) return;
  if (keep < 0) {
    d.count = 0;
    d.exponent = 0;
    return;
  }
  const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
  d.count = keep;
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') d.digits[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++d.digits[static_cast<size_t>(i)];
    } else {
      // Every kept digit was a 9 (or none was kept): the value becomes 10^exponent.
      d.digits[0] = '1';
      d.count = 1;
      ++d.exponent;
      return;
    }
  }
  StripTrailingZeros(d);
}

}  // namespace

DecimalDigits ToDecimal(Extended value) {
  DecimalDigits d;
  if (std::isnan(value)) {
    d.special = DecimalDigits::Special::NaN;
    return d;
  }
  d.negative = std::signbit(value);
  if (std::isinf(value)) {
    d.special = DecimalDigits::Special::Infinity;
    return d;
  }
  if (value == 0) {
    d.negative = false;
    return d;
  }
  // "d.ddddddddddddddddde+XXXX": glibc rounds exactly to nearest.
  char buffer[48];
  const int length = std::snprintf(buffer, sizeof buffer, "%.*Le", kExtendedDigits - 1, std::fabs(value));
  int n = 0;
  for (int i = 0; i < length && buffer[i] != 'e'; ++i) {
    if (buffer[i] >= '0' && buffer[i] <= '9') d.digits[static_cast<size_t>(n++)] = buffer[i];
  }
  d.count = n;
  int exponent = 0;
  bool exponentNegative = false;
  for (int i = 0; i < length; ++i) {
    if (buffer[i] != 'e') continue;
    exponentNegative = buffer[i + 1] == '-';
    for (int j = i + 2; j < length; ++j) exponent = exponent * 10 + (buffer[j] - '0');
    break;
  }
  d.exponent = (exponentNegative ? -exponent : exponent) + 1;
  StripTrailingZeros(d);
  return d;
}

DecimalDigits ToDecimal(Currency value) {
  DecimalDigits d;
  d.negative = value.scaled < 0;
  // Magnitude without overflow for the most negative value.
  unsigned long long magnitude = d.negative ? 0ULL - static_cast<unsigned long long>(value.scaled)
                                            : static_cast<unsigned long long>(value.scaled);
  if (magnitude == 0) {
    d.negative = false;
    return d;
  }
  char reversed[24];
  int n = 0;
  while (magnitude > 0) {
    reversed[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  for (int i = 0; i < n; ++i) d.digits[static_cast<size_t>(i)] = reversed[n - 1 - i];
  d.count = n;
  d.exponent = n - 4;  // four implied decimals
  StripTrailingZeros(d);
  return d;
}

void RoundToDecimals(DecimalDigits& d, int decimals) {
  if (d.count == 0) return;
  // Clamp so the sum cannot overflow; far outside the digits the result is the same.
  if (decimals > 1000) return;
  if (decimals < -1000) decimals = -1000;
  RoundAt(d, d.exponent + decimals);
}

void RoundToSignificant(DecimalDigits& d, int significant) { RoundAt(d, significant < 1 ? 1 : significant); }

void AppendUnsigned(String& out, unsigned long long v, int minDigits) {
  char reversed[24];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  for (int i = n; i < minDigits; ++i) out.push_back(u'0');
  while (n > 0) out.push_back(static_cast<Char>(reversed[--n]));
}

void AppendSpecial(String& out, const DecimalDigits& d) {
  if (d.special == DecimalDigits::Special::NaN) {
    out.append(u"NAN");
  } else {
    out.append(d.negative ? u"-INF" : u"INF");
  }
}

void AppendGeneral(String& out, DecimalDigits d, int precision, int exponentDigits,
                   const TFormatSettings& fs) {
  if (d.special != DecimalDigits::Special::None) {
    AppendSpecial(out, d);
    return;
  }
  RoundToSignificant(d, precision);
  if (d.count == 0) {
    out.push_back(u'0');
    return;
  }
  if (d.negative) out.push_back(u'-');
  if (d.exponent <= precision && d.exponent >= -4) {
    if (d.exponent <= 0) {
      out.push_back(u'0');
      out.push_back(fs.DecimalSeparator);
      out.append(static_cast<size_t>(-d.exponent), u'0');
      for (int i = 0; i < d.count; ++i) out.push_back(static_cast<Char>(d.At(i)));
      return;
    }
    for (int i = 0; i < d.exponent; ++i) out.push_back(static_cast<Char>(d.At(i)));
    if (d.count > d.exponent) {
      out.push_back(fs.DecimalSeparator);
      for (int i = d.exponent; i < d.count; ++i) out.push_back(static_cast<Char>(d.At(i)));
    }
    return;
  }
  out.push_back(static_cast<Char>(d.At(0)));
  if (d.count > 1) {
    out.push_back(fs.DecimalSeparator);
    for (int i = 1; i < d.count; ++i) out.push_back(static_cast<Char>(d.At(i)));
  }
  out.push_back(u'E');
  const int exponent = d.exponent - 1;
  if (exponent < 0) out.push_back(u'-');
  AppendUnsigned(out, static_cast<unsigned long long>(exponent < 0 ? -exponent : exponent), exponentDigits);
}

}  // namespace rtl::detail
