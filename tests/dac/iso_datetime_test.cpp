// Dates and timestamps in the ISO text both databases use.
#include "platform/dac/iso_datetime.h"

#include <gtest/gtest.h>

#include "platform/dac/value.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"

namespace {

// Checks the conversions between date serial numbers and ISO text in both directions, then how the
// value class normalises dates and timestamps. A serial counts days from 1899-12-30, with the time
// of day as the fraction, and this helper builds one from calendar fields so that expectations can
// be read as dates. Formatting throws when a serial is out of range, whereas parsing returns an
// empty optional for text it does not accept.
rtl::TDateTime At(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
  return rtl::EncodeDateTime(static_cast<rtl::Word>(y), static_cast<rtl::Word>(m), static_cast<rtl::Word>(d),
                             static_cast<rtl::Word>(h), static_cast<rtl::Word>(n), static_cast<rtl::Word>(s),
                             static_cast<rtl::Word>(ms));
}

}  // namespace

TEST(IsoDateTime, FormatsDatesTimestampsAndTimes) {
  EXPECT_EQ(dac::FormatIsoDate(At(2023, 12, 31, 18)), "2023-12-31");
  // -693593 is the earliest day that can be written. One day less is refused in the last check of
  // this test.
  EXPECT_EQ(dac::FormatIsoDate(-693593.0), "0001-01-01");
  EXPECT_EQ(dac::FormatIsoTimestamp(At(2023, 1, 1, 10)), "2023-01-01 10:00:00");
  EXPECT_EQ(dac::FormatIsoTimestamp(At(2023, 12, 31, 23, 59, 59, 999)), "2023-12-31 23:59:59.999");
  // In a negative serial the fraction still counts forward from midnight: -1.25 is day -1,
  // 1899-12-29, plus 0.25 of a day, so 06:00 and not 18:00.
  EXPECT_EQ(dac::FormatIsoTimestamp(-1.25), "1899-12-29 06:00:00");
  // The time is less than a millisecond short of midnight, so rounding must carry into the date
  // and the year.
  EXPECT_EQ(dac::FormatIsoTimestamp(At(2023, 12, 31) + 0.99999999999), "2024-01-01 00:00:00");
  EXPECT_EQ(dac::FormatIsoTime(0.75), "18:00:00");
  EXPECT_EQ(dac::FormatIsoTime(At(2020, 5, 5, 7, 8, 9, 10)), "07:08:09.010");
  EXPECT_THROW(dac::FormatIsoTimestamp(1e9), rtl::EConvertError);
  EXPECT_THROW(dac::FormatIsoDate(-693594.0), rtl::EConvertError);
}

TEST(IsoDateTime, ParsesWhatTheDatabasesWrite) {
  const struct {
    const char* text;
    // An empty optional means the text must be refused as a whole, not read in part.
    std::optional<rtl::TDateTime> value;
  } cases[] = {
      {"2023-12-31", At(2023, 12, 31)},
      {"2023-12-31 10:00", At(2023, 12, 31, 10)},
      {"2023-12-31 10:00:05.5", At(2023, 12, 31, 10, 0, 5, 500)},
      {"2023-12-31T10:00:05.123456", At(2023, 12, 31, 10, 0, 5, 123)},
      {"2023-12-31 10:00:00Z", At(2023, 12, 31, 10)},
      {"2023-12-31 10:00:00+05:30", At(2023, 12, 31, 10)},
      {"2023-12-31 23:59:59.9996", At(2024, 1, 1)},
      {"1899-12-29 06:00:00", -1.25},
      {"2024-02-29", At(2024, 2, 29)},
      {"2023-02-29", std::nullopt},
      {"2023-12-31 24:00:00", std::nullopt},
      {"9999-12-31 23:59:59.9996", std::nullopt},
      {"31/12/2023", std::nullopt},
      {"2023-12-31 10", std::nullopt},
      {"2023-12-31 10:00:00.", std::nullopt},
      {"0044-03-15 BC", std::nullopt},
      {"infinity", std::nullopt},
  };
  // A zone suffix is accepted but not applied: 10:00:00+05:30 stays 10:00. Fractions round to the
  // millisecond, so .9996 carries to the next day, except on 9999-12-31, where no later day exists
  // and the text is refused.
  for (const auto& c : cases) EXPECT_EQ(dac::ParseIsoTimestamp(c.text), c.value) << c.text;
  EXPECT_EQ(dac::ParseIsoDate("2023-12-31 18:00:00"), At(2023, 12, 31));
  EXPECT_EQ(dac::ParseIsoTime("18:30:15.250"), rtl::EncodeTime(18, 30, 15, 250));
  // A time alone has no day to carry into, so .9999 stops at .999 instead of rounding up to
  // midnight.
  EXPECT_EQ(dac::ParseIsoTime("23:59:59.9999"), rtl::EncodeTime(23, 59, 59, 999));
  EXPECT_EQ(dac::ParseIsoTime("25:00:00"), std::nullopt);
}

TEST(IsoDateTime, ValuesAreKeptNormalised) {
  const rtl::TDateTime t = At(2023, 3, 5, 14, 7, 9, 45);
  // The added 0.4 ms is rounded away, so values that differ by less than the stored precision
  // compare equal.
  EXPECT_EQ(dac::Value::timestamp(t + 0.4 / 86400000.0), dac::Value::timestamp(t));
  EXPECT_EQ(dac::Value::date(t), dac::Value::date(At(2023, 3, 5)));
  // The day is cut towards zero. Rounding down would give -2, which is the wrong day, because
  // -1.75 is 18:00 on day -1.
  EXPECT_EQ(dac::Value::date(-1.75).as_date(), -1.0);
  EXPECT_THROW(dac::Value::timestamp(std::numeric_limits<double>::quiet_NaN()), rtl::EConvertError);
  EXPECT_THROW(dac::Value::integer(1).as_text(), rtl::EInvalidCast);
}
