/*
 * Expands a format string over a list of typed arguments. Run copies literal text and hands each
 * percent sign to WriteSpecifier, which parses index, width and precision, has Convert turn one
 * argument into text and pads the result. Two cursors carry the state: i_ in the format string and
 * next_ in the arguments; an index moves next_ for the specifiers after it too. Floats are rounded
 * as decimal digits before any text is written. A failure throws EConvertError, and the text built
 * so far is dropped.
 */
#include "platform/rtl/format.h"

#include <algorithm>
#include <vector>

#include "platform/rtl/decimal_digits.h"
#include "platform/rtl/exceptions.h"

namespace rtl {
namespace {

using detail::DecimalDigits;

constexpr int kDefaultFixedDecimals = 2;
constexpr int kDefaultPrecision = 15;
constexpr int kMaxPrecision = 18;
constexpr int kMaxFixedIntegerDigits = 18;
constexpr int kExponentDigits = 3;
// Widths and precisions saturate here; nothing sensible asks for more.
constexpr int kMaxCount = 1 << 20;

// fmt_, fs_ and the strings inside args_ are borrowed, so a Formatter must not outlive the call
// that made it.
class Formatter {
 public:
  Formatter(StringView fmt, std::initializer_list<FormatArg> args, const TFormatSettings& fs)
      : fmt_(fmt), args_(args.begin(), args.end()), fs_(fs) {}

  String Run() {
    String out;
    out.reserve(fmt_.size() + 16);
    while (i_ < fmt_.size()) {
      const size_t percent = fmt_.find(u'%', i_);
      if (percent == StringView::npos) {
        out.append(fmt_.substr(i_));
        break;
      }
      out.append(fmt_.substr(i_, percent - i_));
      i_ = percent + 1;
      WriteSpecifier(out);
    }
    return out;
  }

 private:
  [[noreturn]] void Invalid() const {
    String message = u"Format '";
    message.append(fmt_);
    message.append(u"' invalid or incompatible with argument");
    throw EConvertError(std::move(message));
  }

  [[noreturn]] void NoArgument() const {
    String message = u"No argument for format '";
    message.append(fmt_);
    message.append(u"'");
    throw EConvertError(std::move(message));
  }

  // For places where a character is required: a format that ends inside a specifier, such as
  // "abc%", is invalid.
  Char Peek() const {
    if (i_ >= fmt_.size()) Invalid();
    return fmt_[i_];
  }

  bool PeekDigit() const { return i_ < fmt_.size() && fmt_[i_] >= u'0' && fmt_[i_] <= u'9'; }

  int ReadNumber() {
    int value = 0;
    while (PeekDigit()) {
      // Saturating at each digit keeps the product small: at most 1048576 * 10 + 9, well inside
      // int.
      value = std::min(value * 10 + (fmt_[i_] - u'0'), kMaxCount);
      ++i_;
    }
    return value;
  }

  const FormatArg& NextArg() {
    if (next_ >= args_.size()) NoArgument();
    return args_[next_++];
  }

  // A width or precision: digits, or "*" taking an integer argument.
  int ReadCount() {
    if (i_ < fmt_.size() && fmt_[i_] == u'*') {
      ++i_;
      const FormatArg& arg = NextArg();
      if (arg.kind() != FormatArg::Kind::Integer) Invalid();
      // Clamped before narrowing; the symmetric range also lets WriteSpecifier negate a negative
      // width without overflow.
      return static_cast<int>(std::clamp<Int64>(arg.integer(), -kMaxCount, kMaxCount));
    }
    return ReadNumber();
  }

  void WriteSpecifier(String& out) {
    if (Peek() == u'%') {
      out.push_back(u'%');
      ++i_;
      return;
    }
    bool left = false;
    int width = 0;
    int precision = -1;
    // A leading number may be an index or a width, and only a following colon tells. "%1:s" sets
    // next_ to 1, while "%8d" rewinds i_ and reads the 8 again.
    if (PeekDigit() || Peek() == u'*') {
      const size_t start = i_;
      const int number = ReadCount();
      if (Peek() == u':') {
        ++i_;
        next_ = static_cast<size_t>(std::max(number, 0));
      } else {
        // Not an index: read it again as the width.
        i_ = start;
        // The "*" already took an argument, which must be given back, or the second read would
        // take the one after it.
        next_ -= fmt_[start] == u'*' ? 1 : 0;
      }
    }
    if (Peek() == u'-') {
      left = true;
      ++i_;
    }
    width = ReadCount();
    if (width < 0) {
      left = true;
      width = -width;
    }
    if (Peek() == u'.') {
      ++i_;
      // A point without digits means precision 0, unlike no point at all, which leaves -1 for the
      // type's default.
      precision = std::max(ReadCount(), 0);
    }
    const Char type = Peek();
    ++i_;
    // NextArg runs before Convert looks at the type, so a missing argument is reported ahead of an
    // unknown type.
    String piece = Convert(type, NextArg(), precision);
    const size_t padding =
        static_cast<size_t>(width) > piece.size() ? static_cast<size_t>(width) - piece.size() : 0;
    if (!left) out.append(padding, u' ');
    out.append(piece);
    if (left) out.append(padding, u' ');
  }

  String Convert(Char type, const FormatArg& arg, int precision) {
    switch (type) {
      case u'd':
      case u'D':
        return Integer(arg, precision, 10, true);
      case u'u':
      case u'U':
        return Integer(arg, precision, 10, false);
      case u'x':
      case u'X':
        return Integer(arg, precision, 16, false);
      case u's':
      case u'S': {
        if (arg.kind() != FormatArg::Kind::String) Invalid();
        const StringView s = arg.string();
        return String(precision >= 0 ? s.substr(0, static_cast<size_t>(precision)) : s);
      }
      case u'f':
      case u'F':
        return Fixed(Float(arg), precision < 0 ? kDefaultFixedDecimals : precision, false);
      case u'n':
      case u'N':
        return Fixed(Float(arg), precision < 0 ? kDefaultFixedDecimals : precision, true);
      case u'e':
      case u'E':
        return Scientific(Float(arg), precision < 0 ? kDefaultPrecision : precision);
      case u'g':
      case u'G': {
        String out;
        detail::AppendGeneral(out, Float(arg),
                              std::clamp(precision < 0 ? kDefaultPrecision : precision, 1, kMaxPrecision),
                              kExponentDigits, fs_);
        return out;
      }
      default:
        Invalid();
    }
  }

  // Digits are produced lowest first and then reversed. The sign is not counted in the precision,
  // so -42 with precision 5 gives -00042. In hex a 32-bit -1 gives FFFFFFFF, a 64-bit one sixteen
  // F.
  String Integer(const FormatArg& arg, int precision, unsigned base, bool isSigned) {
    if (arg.kind() != FormatArg::Kind::Integer) Invalid();
    const Int64 v = arg.integer();
    unsigned long long magnitude;
    bool negative = false;
    if (isSigned) {
      negative = v < 0;
      // Subtracting from 0 in unsigned arithmetic gives the magnitude even for the lowest Int64,
      // whose negation would overflow.
      magnitude = negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    } else {
      // Two's complement of the argument's own width.
      magnitude = arg.wide() ? static_cast<unsigned long long>(v)
                             : static_cast<unsigned long long>(v) & 0xFFFFFFFFULL;
    }
    char reversed[24];
    int n = 0;
    // The test comes last so that 0 still yields one digit.
    do {
      reversed[n++] = "0123456789ABCDEF"[magnitude % base];
      magnitude /= base;
    } while (magnitude != 0);
    String out;
    if (negative) out.push_back(u'-');
    if (precision > n) out.append(static_cast<size_t>(precision - n), u'0');
    while (n > 0) out.push_back(static_cast<Char>(reversed[--n]));
    return out;
  }

  DecimalDigits Float(const FormatArg& arg) const {
    if (arg.kind() != FormatArg::Kind::Float) Invalid();
    return detail::ToDecimal(arg.floating());
  }

  String Fixed(DecimalDigits d, int decimals, bool grouping) {
    String out;
    if (d.special != DecimalDigits::Special::None) {
      detail::AppendSpecial(out, d);
      return out;
    }
    if (d.exponent > kMaxFixedIntegerDigits) return Scientific(d, kDefaultPrecision);
    detail::RoundToDecimals(d, decimals);
    // After rounding, -0.001 at two decimals is zero and must not print as -0.00.
    if (d.IsZero()) d.negative = false;
    if (d.negative) out.push_back(u'-');
    // Taken after rounding, which may add a digit: 999.999 at two decimals becomes 1000.00.
    const int integerDigits = std::max(d.exponent, 0);
    if (integerDigits == 0) out.push_back(u'0');
    for (int i = 0; i < integerDigits; ++i) {
      out.push_back(static_cast<Char>(d.At(i)));
      // 1234567 gets separators after i = 0 and i = 3, where 6 and 3 digits remain.
      const int fromRight = integerDigits - 1 - i;
      if (grouping && fromRight > 0 && fromRight % 3 == 0) out.push_back(fs_.ThousandSeparator);
    }
    if (decimals > 0) {
      out.push_back(fs_.DecimalSeparator);
      // For 0.05 the exponent is -1, so two decimals read positions -1 and 0: a zero, then the 5.
      for (int i = 0; i < decimals; ++i) out.push_back(static_cast<Char>(d.At(d.exponent + i)));
    }
    return out;
  }

  String Scientific(DecimalDigits d, int precision) {
    String out;
    if (d.special != DecimalDigits::Special::None) {
      detail::AppendSpecial(out, d);
      return out;
    }
    const int digits = std::clamp(precision, 2, kMaxPrecision);
    detail::RoundToSignificant(d, digits);
    if (d.negative && !d.IsZero()) out.push_back(u'-');
    out.push_back(static_cast<Char>(d.At(0)));
    out.push_back(fs_.DecimalSeparator);
    for (int i = 1; i < digits; ++i) out.push_back(static_cast<Char>(d.At(i)));
    out.push_back(u'E');
    // The exponent counts the digits before the point, but only one is printed there, hence the
    // minus 1: 1234.5 has exponent 4 and prints E+003.
    const int exponent = d.IsZero() ? 0 : d.exponent - 1;
    out.push_back(exponent < 0 ? u'-' : u'+');
    detail::AppendUnsigned(out, static_cast<unsigned long long>(exponent < 0 ? -exponent : exponent),
                           kExponentDigits);
    return out;
  }

  StringView fmt_;
  std::vector<FormatArg> args_;
  const TFormatSettings& fs_;
  size_t i_ = 0;
  size_t next_ = 0;
};

}  // namespace

String Format(StringView fmt, std::initializer_list<FormatArg> args, const TFormatSettings& fs) {
  return Formatter(fmt, args, fs).Run();
}

}  // namespace rtl
