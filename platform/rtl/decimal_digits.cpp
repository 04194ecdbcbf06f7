/*
 * Converts floating-point and currency values into a list of decimal digits with an exponent, then
 * rounds and prints from that list. Working on digits makes rounding a matter of looking at one
 * character and carrying, instead of inexact floating-point arithmetic. Conversion and rounding
 * leave no trailing zeros, so equal values share one form and zero is an empty list. A
 * floating-point value tries 128-bit integer arithmetic first and snprintf for the rest; both work
 * to 18 significant digits.
 */
#include "platform/rtl/decimal_digits.h"

#include <cmath>
#include <cstdio>

namespace rtl::detail {
namespace {

constexpr int kExtendedDigits = 18;

constexpr unsigned long long kPowersOfTen[20] = {1ULL,
                                                 10ULL,
                                                 100ULL,
                                                 1000ULL,
                                                 10000ULL,
                                                 100000ULL,
                                                 1000000ULL,
                                                 10000000ULL,
                                                 100000000ULL,
                                                 1000000000ULL,
                                                 10000000000ULL,
                                                 100000000000ULL,
                                                 1000000000000ULL,
                                                 10000000000000ULL,
                                                 100000000000000ULL,
                                                 1000000000000000ULL,
                                                 10000000000000000ULL,
                                                 100000000000000000ULL,
                                                 1000000000000000000ULL,
                                                 10000000000000000000ULL};

// Restores the form the other functions rely on: the last digit is not 0, and zero has count 0 and
// exponent 0.
void StripTrailingZeros(DecimalDigits& d) {
  while (d.count > 0 && d.digits[static_cast<size_t>(d.count - 1)] == '0') --d.count;
  if (d.count == 0) d.exponent = 0;
}

// Keeps the first `keep` digits, rounding half away from zero on the next one.
void RoundAt(DecimalDigits& d, int keep) {
  if (d.special != DecimalDigits::Special::None || keep >= d.count) return;
  // Here the value is below a tenth of the rounding unit, so it cannot round up. The sign is left
  // as it was, so negative may be true with count 0.
  if (keep < 0) {
    d.count = 0;
    d.exponent = 0;
    return;
  }
  // With keep 0 the first digit alone decides: 0.5 to no decimals becomes 1, 0.4 becomes 0.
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
      // 9.96 at one decimal: 99 becomes 1 while the exponent goes from 1 to 2, which is 10.
      d.count = 1;
      ++d.exponent;
      return;
    }
  }
  StripTrailingZeros(d);
}

// The 18 digits of amounts in 0.01 .. 1e18, the usual case, in integer arithmetic: the
// significand times a power of ten fits 128 bits, so the digits and the remainder are exact
// and the rounding (to nearest, ties to even) matches the general path. False elsewhere.
bool ToDecimalByIntegers(Extended magnitude, DecimalDigits& d) {
  if (!(magnitude >= 0.01L && magnitude < 1e18L)) return false;
  int binaryExponent = 0;
  const Extended fraction = std::frexp(magnitude, &binaryExponent);
  // The fraction is at least 0.5 and below 1, so the significand has its top bit set and holds the
  // full 64-bit mantissa of the x87 extended format.
  const auto significand = static_cast<unsigned long long>(std::ldexp(fraction, 64));
  const int shift = 64 - binaryExponent;  // magnitude = significand / 2^shift, shift in 4..70
  // A guess of the decimal exponent that is at most one too small.
  int exponent = static_cast<int>(std::floor((binaryExponent - 1) * 0.30102999566398120)) + 1;
  // For 12 the guess is 1, so the first pass scales by 10^17, gets 1.2e18 and is one digit too
  // long; the second pass uses exponent 2 and gets 18 digits.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int scale = kExtendedDigits - exponent;
    // 0.012 starts with a guess of -2 and would need 10^20, beyond both the table and the 128
    // bits, so it goes to the printf path.
    if (scale < 0 || scale > 19) return false;
    const unsigned __int128 scaled = static_cast<unsigned __int128>(significand) * kPowersOfTen[scale];
    unsigned __int128 digits = scaled >> shift;
    if (digits >= kPowersOfTen[kExtendedDigits]) {
      ++exponent;
      continue;
    }
    if (digits < kPowersOfTen[kExtendedDigits - 1]) {
      --exponent;
      continue;
    }
    const unsigned __int128 remainder = scaled - (digits << shift);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (remainder > half || (remainder == half && (digits & 1) != 0)) ++digits;
    // Rounding 18 nines up gives 19 digits; the same value is a 1 followed by 17 zeros with the
    // exponent one higher.
    if (digits == kPowersOfTen[kExtendedDigits]) {
      digits = kPowersOfTen[kExtendedDigits - 1];
      ++exponent;
    }
    auto value = static_cast<unsigned long long>(digits);
    for (int i = kExtendedDigits - 1; i >= 0; --i) {
      d.digits[static_cast<size_t>(i)] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    d.count = kExtendedDigits;
    d.exponent = exponent;
    StripTrailingZeros(d);
    return true;
  }
  return false;
}

// Any other finite value: glibc prints "d.ddddddddddddddddde+XXXX", rounded exactly to nearest.
void ToDecimalByPrintf(Extended magnitude, DecimalDigits& d) {
  char buffer[48];
  const int length = std::snprintf(buffer, sizeof buffer, "%.*Le", kExtendedDigits - 1, magnitude);
  int n = 0;
  for (int i = 0; i < length && buffer[i] != 'e'; ++i) {
    // Skipping every non-digit makes the locale's decimal point irrelevant.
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
  // printf puts one digit before the point and DecimalDigits none: 1.5e+20 is 0.15 times 10^21.
  d.exponent = (exponentNegative ? -exponent : exponent) + 1;
  StripTrailingZeros(d);
}

}  // namespace

DecimalDigits ToDecimal(Extended value) {
  DecimalDigits d;
  if (std::isnan(value)) {
    d.special = DecimalDigits::Special::NaN;
    return d;
  }
  // NaN has left before the sign is read, so it is never negative; zero drops its sign below, so
  // -0 prints as 0.
  d.negative = std::signbit(value);
  if (std::isinf(value)) {
    d.special = DecimalDigits::Special::Infinity;
    return d;
  }
  if (value == 0) {
    d.negative = false;
    return d;
  }
  const Extended magnitude = std::fabs(value);
  if (!ToDecimalByIntegers(magnitude, d)) ToDecimalByPrintf(magnitude, d);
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
  // A scaled value of 12345 has n = 5 and exponent 1, which is 1.2345; a scaled 5 has exponent -3,
  // which is 0.0005.
  d.exponent = n - 4;  // four implied decimals
  StripTrailingZeros(d);
  return d;
}

void RoundToDecimals(DecimalDigits& d, int decimals) {
  if (d.count == 0) return;
  // Clamp so the sum cannot overflow; far outside the digits the result is the same.
  if (decimals > 1000) return;
  if (decimals < -1000) decimals = -1000;
  // The exponent counts the digits before the point: 12.345 to two decimals keeps 2 + 2 digits and
  // gives 12.35.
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
  // Rounding comes before the choice of notation because a carry can lengthen the integer part:
  // 99.6 at precision 2 becomes 100, which no longer fits and prints as 1E2 with one exponent
  // digit.
  RoundToSignificant(d, precision);
  // Tested before the sign, so a negative value already rounded to zero prints 0 without a minus.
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
    // At supplies zeros past the last digit: 1200 is stored as 12 with exponent 4.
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
