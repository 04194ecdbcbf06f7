#pragma once
// Date-time to text with the platform's format codes (d m y h n s z t c, am/pm, a/p, ampm,
// the separators / and :, quoted literals). Codes are case-insensitive; an m right after an h
// is the minute. Names and separators come from the settings record, never the C++ locale.
#include "platform/api.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/types.h"

namespace rtl {

// An empty format behaves like "c". Never fails: values outside the date range print zeros.
PLATFORM_API String FormatDateTime(StringView fmt, TDateTime dt,
                                   const TFormatSettings& fs = FormatSettings());
// ShortDateFormat, LongTimeFormat, and "c" (the time left out at exactly midnight).
PLATFORM_API String DateToStr(TDateTime dt, const TFormatSettings& fs = FormatSettings());
PLATFORM_API String TimeToStr(TDateTime dt, const TFormatSettings& fs = FormatSettings());
PLATFORM_API String DateTimeToStr(TDateTime dt, const TFormatSettings& fs = FormatSettings());

}  // namespace rtl
