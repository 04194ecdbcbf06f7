/*
 * Reads dates and times from text with a cursor that is passed from one scanning function to the
 * next. ScanDate and ScanTime each consume the part they recognise and leave the final verdict on
 * the numbers to the encoder; the Try functions then insist that nothing but blanks is left. The
 * functions without Try wrap these and turn a false result into an EConvertError. A combined value
 * is read as date, blank, time, and falls back to reading the whole text as a time.
 */
#include "platform/rtl/datetime_parse.h"

#include <unicode/uchar.h>

#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"

namespace rtl {
namespace {

enum class DateOrder { MDY, DMY, YMD };

// The field order is that of the first d, m or y letter of the short date format.
DateOrder DateOrderOf(StringView format) {
  for (const Char c : format) {
    switch (c) {
      case u'd':
      case u'D':
        return DateOrder::DMY;
      case u'm':
      case u'M':
        return DateOrder::MDY;
      case u'y':
      case u'Y':
      // e counts as a year because the formatter prints the year for it too.
      case u'e':
      case u'E':
        return DateOrder::YMD;
      default:
        break;
    }
  }
  return DateOrder::MDY;
}

bool SameCharNoCase(Char a, Char b) {
  return a == b || u_foldCase(a, U_FOLD_CASE_DEFAULT) == u_foldCase(b, U_FOLD_CASE_DEFAULT);
}

struct Number {
  Word value = 0;
  // Leading zeros count here, which keeps 05 apart from 0005: only the first is treated as a short
  // year.
  int digits = 0;
};

// A cursor over the input with the platform's scanning steps. Each Scan* skips leading blanks
// and leaves the cursor where it was when it fails.
class Scanner {
 public:
  explicit Scanner(StringView text) : s_(text) {}

  // Moves past blanks even when it returns false, so a caller that still needs them must save
  // Position first and rewind.
  bool AtEnd() {
    SkipBlanks();
    return pos_ >= s_.size();
  }
  std::size_t Position() const { return pos_; }
  void Rewind(std::size_t pos) { pos_ = pos; }

  // Blanks between a date and a time: at least one is required.
  bool ScanSeparatingBlank() {
    if (pos_ >= s_.size() || s_[pos_] != u' ') return false;
    SkipBlanks();
    return true;
  }

  // Digits while the value stays below 1000, so at most four of them.
  bool ScanNumber(Number& out) {
    const std::size_t start = pos_;
    SkipBlanks();
    out = {};
    unsigned value = 0;
    // The value is below 1000 before each step, so it ends at 9999 at most and fits a Word; 12345
    // yields 1234 and leaves the 5 unread.
    while (pos_ < s_.size() && s_[pos_] >= u'0' && s_[pos_] <= u'9' && value < 1000) {
      value = value * 10 + static_cast<unsigned>(s_[pos_] - u'0');
      ++out.digits;
      ++pos_;
    }
    out.value = static_cast<Word>(value);
    if (out.digits > 0) return true;
    pos_ = start;
    return false;
  }

  bool ScanChar(Char c) {
    const std::size_t start = pos_;
    SkipBlanks();
    if (c != 0 && pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    pos_ = start;
    return false;
  }

  bool ScanWordNoCase(StringView word) {
    std::size_t at = pos_;
    while (at < s_.size() && s_[at] == u' ') ++at;
    // An empty word must fail: it would otherwise match at any position and hide the fixed AM and
    // PM fallbacks.
    if (word.empty() || s_.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
      if (!SameCharNoCase(s_[at + i], word[i])) return false;
    pos_ = at + word.size();
    return true;
  }

 private:
  void SkipBlanks() {
    while (pos_ < s_.size() && s_[pos_] == u' ') ++pos_;
  }

  StringView s_;
  std::size_t pos_ = 0;
};

// Places the year in the hundred years starting at base. With a current year of 2024 and a window
// of 50, base is 1974: 80 becomes 1980, while 30 gives 1930, which is before 1974, and moves to
// 2030. A window of 0 keeps the current century.
Word ExpandTwoDigitYear(Word year, const TFormatSettings& fs) {
  const int window = fs.TwoDigitYearCenturyWindow;
  const int base = CurrentYear() - window;
  int y = year + base / 100 * 100;
  if (window > 0 && y < base) y += 100;
  return static_cast<Word>(y);
}

bool ScanDate(Scanner& in, TDateTime& out, const TFormatSettings& fs) {
  Number n1, n2, n3;
  if (!in.ScanNumber(n1) || !in.ScanChar(fs.DateSeparator) || !in.ScanNumber(n2)) return false;
  const DateOrder order = DateOrderOf(fs.ShortDateFormat);
  Number year, month, day;
  if (in.ScanChar(fs.DateSeparator)) {
    if (!in.ScanNumber(n3)) return false;
    switch (order) {
      case DateOrder::MDY:
        month = n1, day = n2, year = n3;
        break;
      case DateOrder::DMY:
        day = n1, month = n2, year = n3;
        break;
      case DateOrder::YMD:
        year = n1, month = n2, day = n3;
        break;
    }
    if (year.digits <= 2) year.value = ExpandTwoDigitYear(year.value, fs);
  } else {
    year.value = CurrentYear();
    // With two numbers, year-first order reads month then day, as the year is simply absent.
    if (order == DateOrder::DMY)
      day = n1, month = n2;
    else
      month = n1, day = n2;
  }
  return TryEncodeDate(year.value, month.value, day.value, out);
}

// baseHour is untouched when no marker is found, so the caller's -1 still means a 24-hour time.
bool ScanAmPm(Scanner& in, const TFormatSettings& fs, int& baseHour) {
  if (in.ScanWordNoCase(fs.TimeAMString) || in.ScanWordNoCase(u"AM")) {
    baseHour = 0;
    return true;
  }
  if (in.ScanWordNoCase(fs.TimePMString) || in.ScanWordNoCase(u"PM")) {
    baseHour = 12;
    return true;
  }
  return false;
}

bool ScanTime(Scanner& in, TDateTime& out, const TFormatSettings& fs) {
  int baseHour = -1;
  const bool markerFirst = ScanAmPm(in, fs, baseHour);
  Number hour, minute, second;
  Word ms = 0;
  if (!in.ScanNumber(hour) || !in.ScanChar(fs.TimeSeparator) || !in.ScanNumber(minute)) return false;
  if (in.ScanChar(fs.TimeSeparator)) {
    if (!in.ScanNumber(second)) return false;
    if (in.ScanChar(fs.DecimalSeparator)) {
      // A fraction of a second, up to the millisecond.
      Number fraction;
      if (!in.ScanNumber(fraction) || fraction.digits > 3) return false;
      ms = fraction.value;
      // Scales to thousandths by digit count: 5 becomes 500 and 05 becomes 50.
      for (int i = fraction.digits; i < 3; ++i) ms = static_cast<Word>(ms * 10);
    }
  }
  // A marker is accepted on one side only; in "AM 10:30 PM" the PM stays unread and the caller
  // rejects the text.
  if (!markerFirst) ScanAmPm(in, fs, baseHour);
  Word h = hour.value;
  if (baseHour >= 0) {
    if (h == 0 || h > 12) return false;
    // 12 wraps to 0 before the base is added: 12 AM is 0, 12 PM is 12 and 1 PM is 13.
    h = static_cast<Word>(h % 12 + baseHour);
  }
  return TryEncodeTime(h, minute.value, second.value, ms, out);
}

[[noreturn]] void Fail(StringView s, StringView what) {
  String message = u"'";
  message.append(s);
  message += u"' is not a valid ";
  message.append(what);
  throw EConvertError(std::move(message));
}

}  // namespace

bool TryStrToDate(StringView s, TDateTime& out, const TFormatSettings& fs) {
  Scanner in(s);
  TDateTime date = 0;
  if (!ScanDate(in, date, fs) || !in.AtEnd()) return false;
  out = date;
  return true;
}

TDateTime StrToDate(StringView s, const TFormatSettings& fs) {
  TDateTime result = 0;
  if (!TryStrToDate(s, result, fs)) Fail(s, u"date");
  return result;
}

bool TryStrToTime(StringView s, TDateTime& out, const TFormatSettings& fs) {
  Scanner in(s);
  TDateTime time = 0;
  if (!ScanTime(in, time, fs) || !in.AtEnd()) return false;
  out = time;
  return true;
}

TDateTime StrToTime(StringView s, const TFormatSettings& fs) {
  TDateTime result = 0;
  if (!TryStrToTime(s, result, fs)) Fail(s, u"time");
  return result;
}

bool TryStrToDateTime(StringView s, TDateTime& out, const TFormatSettings& fs) {
  Scanner in(s);
  TDateTime date = 0;
  if (ScanDate(in, date, fs)) {
    const std::size_t afterDate = in.Position();
    if (in.AtEnd()) {
      out = date;
      return true;
    }
    in.Rewind(afterDate);
    TDateTime time = 0;
    if (in.ScanSeparatingBlank() && ScanTime(in, time, fs) && in.AtEnd()) {
      // The fraction of a TDateTime counts away from zero on negative days: day -2 at 06:00 is
      // -2.25, so the time is subtracted.
      out = date >= 0 ? date + time : date - time;
      return true;
    }
  }
  return TryStrToTime(s, out, fs);
}

TDateTime StrToDateTime(StringView s, const TFormatSettings& fs) {
  TDateTime result = 0;
  if (!TryStrToDateTime(s, result, fs)) Fail(s, u"date and time");
  return result;
}

}  // namespace rtl
