/*
 * Turns a date-time into text by walking a format string once, left to right, and appending to a
 * single output string. FormatDateTime decodes the value into plain fields first, and the
 * formatter then reads those fields and the settings without changing them. Codes that stand for a
 * whole format run the same walk again one level deeper, so their text lands in the same output.
 * The three short functions at the end pass a fixed code down that path.
 */
#include "platform/rtl/datetime_format.h"

#include "platform/rtl/datetime.h"

namespace rtl {
namespace {

// Expanded formats (c, ddddd, t ...) may name each other; the platform stops after two levels.
constexpr int kMaxNesting = 2;

Char Upper(Char c) { return c >= u'a' && c <= u'z' ? static_cast<Char>(c - u'a' + u'A') : c; }
bool IsAsciiLetter(Char c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Case-insensitive ASCII prefix test of fmt at pos.
bool StartsWithNoCase(StringView fmt, std::size_t pos, StringView word) {
  // Needs pos <= fmt.size(); a larger pos would wrap the unsigned subtraction and let the loop
  // read past the end.
  if (fmt.size() - pos < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (Upper(fmt[pos + i]) != Upper(word[i])) return false;
  return true;
}

struct DateTimeParts {
  Word year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  int dayOfWeek = 0;  // 1 = Sunday, 0 out of range
  bool midnight() const { return hour == 0 && minute == 0 && second == 0 && ms == 0; }
};

class DateTimeFormatter {
 public:
  // Keeps references to both arguments, so they must outlive the formatter.
  DateTimeFormatter(const DateTimeParts& parts, const TFormatSettings& fs) : p_(parts), fs_(fs) {}

  String Run(StringView fmt) {
    Append(fmt.empty() ? StringView(u"c") : fmt, 0);
    return std::move(out_);
  }

 private:
  // Digits are collected lowest first and appended in reverse. minDigits only pads and does not
  // cut: 7 with 2 gives 07, 2024 with 2 gives 2024.
  void Number(unsigned value, unsigned minDigits) {
    Char digits[8];
    unsigned count = 0;
    do {
      digits[count++] = static_cast<Char>(u'0' + value % 10);
      value /= 10;
    } while (value != 0 && count < 8);
    if (count < minDigits) out_.append(minDigits - count, u'0');
    while (count > 0) out_ += digits[--count];
  }

  // An index outside the list prints nothing; a zero month or day of week arrives here as -1.
  void Name(const auto& names, int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < names.size()) out_ += names[index];
  }

  // At the nesting limit the code expands to nothing, which ends formats that refer to themselves,
  // such as a ShortDateFormat containing ddddd.
  void Nested(StringView fmt, int depth) {
    if (depth < kMaxNesting) Append(fmt, depth + 1);
  }

  // An am/pm, a/p or ampm marker ahead of an hour, before the next hour and outside quotes.
  static bool TwelveHourClockAhead(StringView fmt, std::size_t pos) {
    while (pos < fmt.size()) {
      const Char c = fmt[pos];
      if (c == u'\'' || c == u'"') {
        const std::size_t close = fmt.find(c, pos + 1);
        // An unclosed quote runs to the end of the format, so no marker can follow.
        if (close == StringView::npos) return false;
        pos = close + 1;
        continue;
      }
      // A later hour makes its own search, so in "h h am/pm" the first h stays on the 24-hour
      // clock.
      if (Upper(c) == u'H') return false;
      if (StartsWithNoCase(fmt, pos, u"am/pm") || StartsWithNoCase(fmt, pos, u"a/p") ||
          StartsWithNoCase(fmt, pos, u"ampm"))
        return true;
      ++pos;
    }
    return false;
  }

  // The 'a' family; returns the number of characters used, 0 for a literal 'a'.
  std::size_t Marker(StringView fmt, std::size_t pos) {
    const bool pm = p_.hour >= 12;
    if (StartsWithNoCase(fmt, pos, u"am/pm")) {
      out_ += fmt.substr(pm ? pos + 3 : pos, 2);  // the case as written
      return 5;
    }
    if (StartsWithNoCase(fmt, pos, u"a/p")) {
      out_ += fmt[pm ? pos + 2 : pos];
      return 3;
    }
    if (StartsWithNoCase(fmt, pos, u"ampm")) {
      out_ += pm ? fs_.TimePMString : fs_.TimeAMString;
      return 4;
    }
    // Four letters are tested before three, since aaa is also a prefix of aaaa.
    if (StartsWithNoCase(fmt, pos, u"aaaa")) {
      Name(fs_.LongDayNames, p_.dayOfWeek - 1);
      return 4;
    }
    if (StartsWithNoCase(fmt, pos, u"aaa")) {
      Name(fs_.ShortDayNames, p_.dayOfWeek - 1);
      return 3;
    }
    return 0;
  }

  void Append(StringView fmt, int depth) {
    Char lastLetter = 0;  // the m-after-h rule looks at the previous letter code only
    std::size_t pos = 0;
    while (pos < fmt.size()) {
      const Char c = fmt[pos];
      if (c == u'\'' || c == u'"') {
        const std::size_t close = fmt.find(c, pos + 1);
        const std::size_t end = close == StringView::npos ? fmt.size() : close;
        out_ += fmt.substr(pos + 1, end - pos - 1);
        pos = close == StringView::npos ? fmt.size() : close + 1;
        continue;
      }
      // Quoted text and separators leave lastLetter alone, which is why the mm in h:mm is still
      // the minute.
      if (!IsAsciiLetter(c)) {
        if (c == u'/') {
          if (fs_.DateSeparator != 0) out_ += fs_.DateSeparator;
        } else if (c == u':') {
          if (fs_.TimeSeparator != 0) out_ += fs_.TimeSeparator;
        } else {
          out_ += c;
        }
        ++pos;
        continue;
      }

      Char code = Upper(c);
      if (code == u'M' && lastLetter == u'H') code = u'N';
      // The minute is stored as the last letter, so in h:m:m the second m is the month again.
      lastLetter = code;
      // The run is measured on the letter as written, not on code, because an m read as the minute
      // is still spelled m.
      std::size_t count = 1;
      while (pos + count < fmt.size() && Upper(fmt[pos + count]) == Upper(c)) ++count;

      switch (code) {
        case u'Y':
          // y and yy both give two digits, 2005 as 05; three or more letters give four.
          if (count <= 2)
            Number(p_.year % 100, 2);
          else
            Number(p_.year, 4);
          break;
        case u'E':  // Gregorian era: the era year is the year; there is no era name
          Number(p_.year, count >= 2 ? 2 : 1);
          break;
        case u'G':
          break;
        case u'M':
          if (count == 1 || count == 2)
            Number(p_.month, static_cast<unsigned>(count));
          else
            Name(count == 3 ? fs_.ShortMonthNames : fs_.LongMonthNames, p_.month - 1);
          break;
        case u'D':
          switch (count) {
            case 1:
            case 2:
              Number(p_.day, static_cast<unsigned>(count));
              break;
            case 3:
              Name(fs_.ShortDayNames, p_.dayOfWeek - 1);
              break;
            case 4:
              Name(fs_.LongDayNames, p_.dayOfWeek - 1);
              break;
            case 5:
              Nested(fs_.ShortDateFormat, depth);
              break;
            default:
              Nested(fs_.LongDateFormat, depth);
              break;
          }
          break;
        case u'H': {
          unsigned hour = p_.hour;
          // Only the rest of the current format string is searched, so a marker inside a nested
          // format has no effect here. When one is found, hours 0 and 12 print 12 and 13 prints 1.
          if (TwelveHourClockAhead(fmt, pos + count)) {
            hour %= 12;
            if (hour == 0) hour = 12;
          }
          Number(hour, count >= 2 ? 2 : 1);
          break;
        }
        case u'N':
          Number(p_.minute, count >= 2 ? 2 : 1);
          break;
        case u'S':
          Number(p_.second, count >= 2 ? 2 : 1);
          break;
        case u'Z':
          Number(p_.ms, count >= 3 ? 3 : 1);
          break;
        case u'T':
          Nested(count == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, depth);
          break;
        case u'C':
          Nested(fs_.ShortDateFormat, depth);
          if (!p_.midnight()) {
            out_ += u' ';
            Nested(fs_.LongTimeFormat, depth);
          }
          break;
        case u'A': {
          const std::size_t used = Marker(fmt, pos);
          if (used == 0) {
            out_ += c;
            count = 1;
          } else {
            // The marker length replaces the run length because a marker spans different letters:
            // am/pm has a run of one but takes five characters.
            count = used;
          }
          break;
        }
        default:
          out_ += fmt.substr(pos, count);
          break;
      }
      pos += count;
    }
  }

  const DateTimeParts& p_;
  const TFormatSettings& fs_;
  String out_;
};

}  // namespace

String FormatDateTime(StringView fmt, TDateTime dt, const TFormatSettings& fs) {
  DateTimeParts parts;
  DecodeDate(dt, parts.year, parts.month, parts.day);
  DecodeTime(dt, parts.hour, parts.minute, parts.second, parts.ms);
  parts.dayOfWeek = DayOfWeek(dt);
  return DateTimeFormatter(parts, fs).Run(fmt);
}

String DateToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime(u"ddddd", dt, fs); }

String TimeToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime(u"tt", dt, fs); }

String DateTimeToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime(u"c", dt, fs); }

}  // namespace rtl
