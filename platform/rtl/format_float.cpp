#include "platform/rtl/format_float.h"

#include <algorithm>
#include <array>

#include "platform/rtl/decimal_digits.h"

namespace rtl {
namespace {

using detail::DecimalDigits;

// More integer digits than this and a fixed pattern gives way to the general format.
constexpr int kMaxFixedIntegerDigits = 18;
constexpr int kGeneralPrecision = 15;
constexpr int kMaxExponentDigits = 4;

bool IsQuote(Char c) { return c == u'\'' || c == u'"'; }
bool IsExponentSign(Char c) { return c == u'+' || c == u'-'; }

// The quoted text that starts at `i` and the index past it; an unclosed quote runs to the end.
struct Quoted {
  StringView text;
  size_t next;
};

Quoted ReadQuoted(StringView s, size_t i) {
  const size_t close = s.find(s[i], i + 1);
  if (close == StringView::npos) return {s.substr(i + 1), s.size()};
  return {s.substr(i + 1, close - i - 1), close + 1};
}

size_t SkipQuoted(StringView s, size_t i) { return ReadQuoted(s, i).next; }

// The up to three sections of a pattern, split at unquoted ';'; a missing section is empty
// and a fourth one is ignored.
std::array<StringView, 3> SplitSections(StringView pattern) {
  std::array<StringView, 3> sections{};
  size_t start = 0;
  size_t index = 0;
  size_t i = 0;
  while (true) {
    if (i >= pattern.size() || pattern[i] == u';') {
      sections[index++] = pattern.substr(start, std::min(i, pattern.size()) - start);
      if (index == sections.size() || i >= pattern.size()) break;
      start = ++i;
    } else {
      i = IsQuote(pattern[i]) ? SkipQuoted(pattern, i) : i + 1;
    }
  }
  return sections;
}

// What a section asks for, read before any digit is written.
struct Layout {
  int integerPlaceholders = 0;
  int minIntegerDigits = 0;  // from the leftmost 0 before the point
  // When the integer part is zero only the 0 placeholders print: from the leftmost to the
  // rightmost 0 before the point ("00#" shows 0 as "00", "#,##0" as "0").
  int zeroIntegerDigits = 0;
  int decimalPlaceholders = 0;
  int minDecimalDigits = 0;  // up to the rightmost 0 after the point
  bool grouping = false;
  bool scientific = false;
};

Layout ReadLayout(StringView section) {
  Layout layout;
  int firstZero = -1;
  int lastZero = -1;
  bool afterPoint = false;
  size_t i = 0;
  while (i < section.size()) {
    const Char c = section[i];
    if (IsQuote(c)) {
      i = SkipQuoted(section, i);
      continue;
    }
    if (c == u'0' || c == u'#') {
      if (afterPoint) {
        ++layout.decimalPlaceholders;
        if (c == u'0') layout.minDecimalDigits = layout.decimalPlaceholders;
      } else {
        if (c == u'0' && firstZero < 0) firstZero = layout.integerPlaceholders;
        if (c == u'0') lastZero = layout.integerPlaceholders;
        ++layout.integerPlaceholders;
      }
    } else if (c == u'.') {
      afterPoint = true;
    } else if (c == u',') {
      layout.grouping = true;  // anywhere among the digits, the point's right side included
    } else if ((c == u'E' || c == u'e') && i + 1 < section.size() && IsExponentSign(section[i + 1])) {
      layout.scientific = true;
      break;  // what follows the exponent is literal text
    }
    ++i;
  }
  if (firstZero >= 0) {
    layout.minIntegerDigits = layout.integerPlaceholders - firstZero;
    layout.zeroIntegerDigits = lastZero - firstZero + 1;
  }
  return layout;
}

// Where the digits of the rounded value go: integer digits i = 0..integerCount-1 (the first
// `integerPadding` of them zeros that the leftmost 0 asks for), then the decimals.
struct Rendering {
  int integerCount = 0;
  int integerPadding = 0;
  int decimalsFrom = 0;  // index in DecimalDigits of the first decimal digit
  int decimalCount = 0;  // decimal digits that print
  int exponent = 0;      // shown exponent (scientific)
};

int PrintedDecimals(const DecimalDigits& d, const Layout& layout, int from) {
  int count = layout.decimalPlaceholders;
  while (count > layout.minDecimalDigits && d.At(from + count - 1) == '0') --count;
  return count;
}

Rendering PrepareFixed(const DecimalDigits& d, const Layout& layout) {
  Rendering r;
  const int own = std::max(d.exponent, 0);
  r.integerPadding = own == 0 ? layout.zeroIntegerDigits : std::max(layout.minIntegerDigits - own, 0);
  r.integerCount = own + r.integerPadding;
  r.decimalsFrom = d.exponent;
  r.decimalCount = PrintedDecimals(d, layout, r.decimalsFrom);
  return r;
}

Rendering PrepareScientific(const DecimalDigits& d, const Layout& layout) {
  Rendering r;
  r.integerCount = layout.integerPlaceholders;
  r.decimalsFrom = layout.integerPlaceholders;
  r.decimalCount = PrintedDecimals(d, layout, r.decimalsFrom);
  r.exponent = d.IsZero() ? 0 : d.exponent - layout.integerPlaceholders;
  return r;
}

class SectionWriter {
 public:
  SectionWriter(String& out, const DecimalDigits& d, const Layout& layout, const Rendering& r,
                const TFormatSettings& fs)
      : out_(out), d_(d), layout_(layout), r_(r), fs_(fs) {}

  void Write(StringView section) {
    size_t i = 0;
    while (i < section.size()) {
      const Char c = section[i];
      if (IsQuote(c)) {
        const Quoted quoted = ReadQuoted(section, i);
        out_.append(quoted.text);
        i = quoted.next;
        continue;
      }
      if (exponentWritten_) {
        out_.push_back(c);
        ++i;
        continue;
      }
      if (c == u'0' || c == u'#') {
        pointPassed_ ? WriteDecimalPlaceholder() : WriteIntegerPlaceholder();
      } else if (c == u'.') {
        if (!pointPassed_) WritePoint();
      } else if (c == u',') {
        // Grouping is decided for the whole integer part; the comma itself never prints.
      } else if ((c == u'E' || c == u'e') && layout_.scientific && i + 1 < section.size() &&
                 IsExponentSign(section[i + 1])) {
        i = WriteExponent(section, i);
        continue;
      } else {
        out_.push_back(c);
      }
      ++i;
    }
  }

 private:
  void WriteIntegerDigit(int index) {
    const char digit = index < r_.integerPadding ? '0' : d_.At(index - r_.integerPadding);
    out_.push_back(static_cast<Char>(digit));
    const int fromRight = r_.integerCount - 1 - index;
    if (layout_.grouping && !layout_.scientific && fromRight > 0 && fromRight % 3 == 0) {
      out_.push_back(fs_.ThousandSeparator);
    }
  }

  void WriteIntegerPlaceholder() {
    const int fromRight = layout_.integerPlaceholders - 1 - integerPlaceholder_++;
    if (!integerWritten_) {
      // The leftmost placeholder takes every digit that has no placeholder of its own.
      integerWritten_ = true;
      for (int i = 0; i < r_.integerCount - fromRight; ++i) WriteIntegerDigit(i);
      return;
    }
    if (fromRight < r_.integerCount) WriteIntegerDigit(r_.integerCount - 1 - fromRight);
  }

  void WritePoint() {
    pointPassed_ = true;
    if (!integerWritten_) {
      integerWritten_ = true;
      for (int i = 0; i < r_.integerCount; ++i) WriteIntegerDigit(i);
    }
    if (r_.decimalCount > 0) out_.push_back(fs_.DecimalSeparator);
  }

  void WriteDecimalPlaceholder() {
    const int index = decimalPlaceholder_++;
    if (index < r_.decimalCount) out_.push_back(static_cast<Char>(d_.At(r_.decimalsFrom + index)));
  }

  // Writes E and the exponent; returns the index past the exponent's sign and zeros.
  size_t WriteExponent(StringView section, size_t i) {
    if (!pointPassed_) WritePoint();
    exponentWritten_ = true;
    out_.push_back(section[i]);
    const bool alwaysSign = section[i + 1] == u'+';
    i += 2;
    int zeros = 0;
    while (i < section.size() && section[i] == u'0') {
      ++zeros;
      ++i;
    }
    const int exponent = r_.exponent;
    if (exponent < 0) {
      out_.push_back(u'-');
    } else if (alwaysSign) {
      out_.push_back(u'+');
    }
    const unsigned long long magnitude = static_cast<unsigned long long>(exponent < 0 ? -exponent : exponent);
    detail::AppendUnsigned(out_, magnitude, std::min(std::max(zeros, 1), kMaxExponentDigits));
    return i;
  }

  String& out_;
  const DecimalDigits& d_;
  const Layout& layout_;
  const Rendering& r_;
  const TFormatSettings& fs_;
  int integerPlaceholder_ = 0;
  int decimalPlaceholder_ = 0;
  bool integerWritten_ = false;
  bool pointPassed_ = false;
  bool exponentWritten_ = false;
};

String FormatDigits(StringView pattern, DecimalDigits d, const TFormatSettings& fs) {
  String out;
  if (d.special != DecimalDigits::Special::None) {
    detail::AppendSpecial(out, d);
    return out;
  }
  if (pattern.empty()) {
    detail::AppendGeneral(out, d, kGeneralPrecision, 0, fs);
    return out;
  }
  out.reserve(pattern.size() + 24);
  const auto sections = SplitSections(pattern);
  size_t index = d.negative && !sections[1].empty() ? 1 : 0;
  // An empty positive section (";0.00") stands for the general format, where it applies.
  if (sections[index].empty() && !(d.IsZero() && !sections[2].empty())) {
    detail::AppendGeneral(out, d, kGeneralPrecision, 0, fs);
    return out;
  }
  Layout layout = ReadLayout(sections[index]);
  if (!layout.scientific && d.exponent > kMaxFixedIntegerDigits) {
    detail::AppendGeneral(out, d, kGeneralPrecision, 0, fs);
    return out;
  }
  if (layout.scientific) {
    detail::RoundToSignificant(d, layout.integerPlaceholders + layout.decimalPlaceholders);
  } else {
    detail::RoundToDecimals(d, layout.decimalPlaceholders);
  }
  // The zero section is chosen after rounding, and zero never shows a sign.
  if (d.IsZero()) {
    d.negative = false;
    const size_t zeroIndex = sections[2].empty() ? 0 : 2;
    if (zeroIndex != index) {
      index = zeroIndex;
      layout = ReadLayout(sections[index]);
    }
  }
  const Rendering rendering = layout.scientific ? PrepareScientific(d, layout) : PrepareFixed(d, layout);
  if (d.negative && index == 0) out.push_back(u'-');
  SectionWriter(out, d, layout, rendering, fs).Write(sections[index]);
  return out;
}

}  // namespace

String FormatFloat(StringView pattern, Extended value, const TFormatSettings& fs) {
  return FormatDigits(pattern, detail::ToDecimal(value), fs);
}

String FormatCurr(StringView pattern, Currency value, const TFormatSettings& fs) {
  return FormatDigits(pattern, detail::ToDecimal(value), fs);
}

}  // namespace rtl
