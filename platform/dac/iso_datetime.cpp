/*
 * Converts between date-time serials and ISO text by way of a day number and a count of
 * milliseconds within that day. Outgoing serials are split, range-checked where a date is printed,
 * and formatted; incoming text is read left to right by a cursor and joined back into a serial.
 * Rounding to the millisecond can fill a whole day, so code that rounds must either carry into the
 * date or keep the time inside its day. Bad text gives nullopt, while a serial that cannot be
 * formatted throws.
 */
#include "platform/dac/iso_datetime.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"

namespace dac {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
constexpr std::int64_t kFirstDay = -693'593;  // 0001-01-01
constexpr std::int64_t kLastDay = 2'958'465;  // 9999-12-31

struct DayAndMs {
  std::int64_t day;
  std::int64_t ms;
};

std::optional<DayAndMs> Split(rtl::TDateTime serial) noexcept {
  // NaN and infinities fail here, and the 1e8 bound keeps the integer cast below defined; the
  // exact range is tested at the end.
  if (!std::isfinite(serial) || std::fabs(serial) > 1e8) return std::nullopt;
  const double whole = std::trunc(serial);
  DayAndMs parts{static_cast<std::int64_t>(whole),
                 std::llround(std::fabs(serial - whole) * static_cast<double>(kMsPerDay))};
  // A time within half a millisecond of midnight rounds to 86,400,000 and becomes 0 on the next
  // day. Adding one suits negative days too: -1.9999999999 splits into day -1 and a full day,
  // hence day 0 at 00:00.
  if (parts.ms >= kMsPerDay) {
    parts.ms -= kMsPerDay;
    ++parts.day;
  }
  // Tested after the carry, so a time that rounds up from 9999-12-31 into year 10000 is refused.
  if (parts.day < kFirstDay || parts.day > kLastDay) return std::nullopt;
  return parts;
}

// The platform keeps the time of day unsigned: -1.25 is the day before the epoch at 06:00.
rtl::TDateTime Join(std::int64_t day, std::int64_t ms) noexcept {
  const double time = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  const double date = static_cast<double>(day);
  return day >= 0 ? date + time : date - time;
}

DayAndMs SplitOrThrow(rtl::TDateTime serial) {
  auto parts = Split(serial);
  if (!parts) throw rtl::EConvertError(u"Date-time value out of range for the database");
  return *parts;
}

std::string DateText(std::int64_t day) {
  rtl::Word y = 0, m = 0, d = 0;
  rtl::DecodeDate(static_cast<double>(day), y, m, d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", unsigned{y}, unsigned{m}, unsigned{d});
  return buf;
}

std::string TimeText(std::int64_t ms) {
  char buf[48];
  // For 86,399,250 this gives 23, 1439 % 60 = 59, 86399 % 60 = 59 and 250, printed as
  // 23:59:59.250.
  const auto h = static_cast<unsigned>(ms / 3'600'000), n = static_cast<unsigned>(ms / 60'000 % 60),
             s = static_cast<unsigned>(ms / 1000 % 60), f = static_cast<unsigned>(ms % 1000);
  if (f == 0)
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", h, n, s);
  else
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u.%03u", h, n, s, f);
  return buf;
}

// A small cursor over the text; every reader leaves the position unchanged on failure.
struct Reader {
  std::string_view text;
  std::size_t pos = 0;

  bool at_end() const { return pos >= text.size(); }
  bool peek(char c) const { return pos < text.size() && text[pos] == c; }
  bool eat(char c) {
    if (!peek(c)) return false;
    ++pos;
    return true;
  }
  bool digits(int count, int& out) {
    if (pos + static_cast<std::size_t>(count) > text.size()) return false;
    int v = 0;
    for (int i = 0; i < count; ++i) {
      const char c = text[pos + static_cast<std::size_t>(i)];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    pos += static_cast<std::size_t>(count);
    out = v;
    return true;
  }
};

// Needs exactly four, two and two digits and leaves the calendar check to TryEncodeDate. It may
// fail with the cursor part-way, so callers must give up then.
std::optional<std::int64_t> ReadDay(Reader& r) {
  int y = 0, m = 0, d = 0;
  if (!r.digits(4, y) || !r.eat('-') || !r.digits(2, m) || !r.eat('-') || !r.digits(2, d))
    return std::nullopt;
  rtl::TDateTime date = 0;
  if (!rtl::TryEncodeDate(static_cast<rtl::Word>(y), static_cast<rtl::Word>(m), static_cast<rtl::Word>(d),
                          date))
    return std::nullopt;
  return static_cast<std::int64_t>(date);
}

// Milliseconds of the day, rounded half up; may reach a whole day when the fraction rounds up.
std::optional<std::int64_t> ReadTime(Reader& r) {
  int h = 0, n = 0, s = 0;
  if (!r.digits(2, h) || !r.eat(':') || !r.digits(2, n)) return std::nullopt;
  std::int64_t micro_units = 0;  // tenths of a millisecond
  if (r.eat(':')) {
    if (!r.digits(2, s)) return std::nullopt;
    if (r.eat('.')) {
      // The digits weigh 1000, 100, 10 and 1, then 0: the fourth decides the rounding and later
      // ones are only consumed. So .2505 adds up to 2505 and gives 251 ms, .2504 gives 250 ms and
      // .9995 gives 1000 ms.
      int weight = 1000, digits = 0;
      while (!r.at_end() && r.text[r.pos] >= '0' && r.text[r.pos] <= '9') {
        if (weight > 0) micro_units += (r.text[r.pos] - '0') * weight;
        weight /= 10;
        ++r.pos;
        ++digits;
      }
      if (digits == 0) return std::nullopt;
    }
  }
  if (h > 23 || n > 59 || s > 59) return std::nullopt;
  const std::int64_t ms = (micro_units + 5) / 10;
  return (static_cast<std::int64_t>(h) * 3600 + n * 60 + s) * 1000 + ms;
}

// Steps over Z, or a sign with two digits and further :NN groups; having no offset also succeeds.
// Anything left over is refused by the caller's at_end test.
bool SkipOffset(Reader& r) {
  if (r.eat('Z')) return true;
  if (!r.peek('+') && !r.peek('-')) return true;
  ++r.pos;
  int part = 0;
  if (!r.digits(2, part)) return false;
  while (r.eat(':'))
    if (!r.digits(2, part)) return false;
  return true;
}

}  // namespace

std::optional<rtl::TDateTime> NormalizeTimestamp(rtl::TDateTime serial) noexcept {
  auto parts = Split(serial);
  if (!parts) return std::nullopt;
  return Join(parts->day, parts->ms);
}

// Drops the time before splitting, so a fraction just short of midnight cannot round into the next
// day as it does in FormatIsoTimestamp.
std::string FormatIsoDate(rtl::TDateTime serial) {
  if (!std::isfinite(serial)) throw rtl::EConvertError(u"Date-time value out of range for the database");
  return DateText(SplitOrThrow(std::trunc(serial)).day);
}

std::string FormatIsoTimestamp(rtl::TDateTime serial) {
  const auto parts = SplitOrThrow(serial);
  return DateText(parts.day) + ' ' + TimeText(parts.ms);
}

std::string FormatIsoTime(rtl::TDateTime serial) {
  // The time of day only: the date part, whatever it is, does not matter here.
  if (!std::isfinite(serial)) throw rtl::EConvertError(u"Date-time value out of range for the database");
  const double fraction = std::fabs(serial - std::trunc(serial));
  auto ms = std::llround(fraction * static_cast<double>(kMsPerDay));
  // There is no date to carry into, so a time rounded up to midnight wraps to 00:00:00.
  if (ms >= kMsPerDay) ms -= kMsPerDay;
  return TimeText(ms);
}

std::optional<rtl::TDateTime> ParseIsoDate(std::string_view text) noexcept {
  Reader r{text};
  const auto day = ReadDay(r);
  if (!day) return std::nullopt;
  if (r.at_end()) return static_cast<double>(*day);
  // A timestamp's day: the time must still be well formed.
  if (auto ts = ParseIsoTimestamp(text)) return std::trunc(*ts);
  return std::nullopt;
}

std::optional<rtl::TDateTime> ParseIsoTimestamp(std::string_view text) noexcept {
  Reader r{text};
  auto day = ReadDay(r);
  if (!day) return std::nullopt;
  std::int64_t ms = 0;
  if (!r.at_end()) {
    if (!r.eat(' ') && !r.eat('T')) return std::nullopt;
    auto time = ReadTime(r);
    if (!time || !SkipOffset(r) || !r.at_end()) return std::nullopt;
    ms = *time;
  }
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    ++*day;
    // A four-digit year cannot pass the last day by itself; only this carry from 9999-12-31 can.
    if (*day > kLastDay) return std::nullopt;
  }
  return Join(*day, ms);
}

std::optional<rtl::TDateTime> ParseIsoTime(std::string_view text) noexcept {
  Reader r{text};
  auto ms = ReadTime(r);
  if (!ms || !SkipOffset(r) || !r.at_end()) return std::nullopt;
  // A fraction that rounds up to midnight stays on the last millisecond of the day.
  if (*ms >= kMsPerDay) *ms = kMsPerDay - 1;
  return Join(0, *ms);
}

}  // namespace dac
