#pragma once
// Text to date-time the way the platform reads user input: two or three numbers joined by the
// DateSeparator in the field order of ShortDateFormat (d/m/y, m/d/y or y/m/d); years of one or
// two digits go through TwoDigitYearCenturyWindow; a missing year is the current one. A time is
// hour and minute, optionally seconds and milliseconds, joined by the TimeSeparator, with an
// optional AM/PM marker. Blanks around the text are skipped; anything else left over fails.
#include "platform/api.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/types.h"

namespace rtl {

// Raises EConvertError "'<s>' is not a valid date".
PLATFORM_API TDateTime StrToDate(StringView s, const TFormatSettings& fs = FormatSettings());
// `out` is untouched on failure.
PLATFORM_API bool TryStrToDate(StringView s, TDateTime& out, const TFormatSettings& fs = FormatSettings());
// A date, a blank and a time; either part alone is accepted too.
// Raises EConvertError "'<s>' is not a valid date and time".
PLATFORM_API TDateTime StrToDateTime(StringView s, const TFormatSettings& fs = FormatSettings());
PLATFORM_API bool TryStrToDateTime(StringView s, TDateTime& out,
                                   const TFormatSettings& fs = FormatSettings());
// Raises EConvertError "'<s>' is not a valid time".
PLATFORM_API TDateTime StrToTime(StringView s, const TFormatSettings& fs = FormatSettings());
PLATFORM_API bool TryStrToTime(StringView s, TDateTime& out, const TFormatSettings& fs = FormatSettings());

}  // namespace rtl
