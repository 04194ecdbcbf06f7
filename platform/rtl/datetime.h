#pragma once
// TDateTime arithmetic: building and splitting dates and times of day, month steps and the
// local clock. A TDateTime counts days since 1899-12-30; its sign belongs to the day count and
// its fraction, read by magnitude, is the time of day (-1.25 is 1899-12-29 06:00).
#include "platform/api.h"
#include "platform/rtl/types.h"

namespace rtl {

// First and last instants the date routines accept: 0001-01-01 and 9999-12-31 23:59:59.999.
inline constexpr TDateTime MinDateTime = -693593.0;
inline constexpr TDateTime MaxDateTime = 2958465.0 + 86399999.0 / 86400000.0;

// Proleptic Gregorian date, year 1..9999. Raises EConvertError "Invalid argument to date encode".
PLATFORM_API TDateTime EncodeDate(Word y, Word m, Word d);
// Same as EncodeDate without raising; `out` is untouched on failure.
PLATFORM_API bool TryEncodeDate(Word y, Word m, Word d, TDateTime& out);
// Calendar date of the value after rounding to the millisecond (so 23:59:59.9996 is the next day).
// Values outside the date range give 0, 0, 0.
PLATFORM_API void DecodeDate(TDateTime dt, Word& y, Word& m, Word& d);

// Time of day as a fraction: 0..23, 0..59, 0..59, 0..999. Raises EConvertError
// "Invalid argument to time encode".
PLATFORM_API TDateTime EncodeTime(Word h, Word n, Word s, Word ms);
PLATFORM_API bool TryEncodeTime(Word h, Word n, Word s, Word ms, TDateTime& out);
// Time of day of the value rounded to the nearest millisecond; non-finite values give zeros.
PLATFORM_API void DecodeTime(TDateTime dt, Word& h, Word& n, Word& s, Word& ms);

// A date plus a time of day, keeping the platform's sign rule for dates before 1899-12-30.
PLATFORM_API TDateTime EncodeDateTime(Word y, Word m, Word d, Word h, Word n, Word s, Word ms);

PLATFORM_API bool IsLeapYear(Word y);
// 0 for a month outside 1..12.
PLATFORM_API Word DaysInAMonth(Word y, Word m);
// 1 = Sunday .. 7 = Saturday; 0 for values outside the date range.
PLATFORM_API int DayOfWeek(TDateTime dt);

// Moves by whole months; a day missing in the target month becomes its last day, the time of
// day is kept. Raises EConvertError when the result leaves years 1..9999.
PLATFORM_API TDateTime IncMonth(TDateTime dt, int months = 1);

// Local wall-clock time, to the millisecond.
PLATFORM_API TDateTime Now();
PLATFORM_API TDateTime Date();
PLATFORM_API TDateTime Time();
PLATFORM_API Word CurrentYear();

// The day part (toward zero) and the unsigned time-of-day part of a value.
PLATFORM_API TDateTime DateOf(TDateTime dt);
PLATFORM_API TDateTime TimeOf(TDateTime dt);

// Replaces the clock behind Now/Date/Time (and so the current year that date parsing uses),
// for deterministic tests; nullptr restores the system clock. Returns the previous source.
using NowSource = TDateTime (*)();
PLATFORM_API NowSource SetNowSource(NowSource source);

}  // namespace rtl
