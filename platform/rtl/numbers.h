#pragma once
// Integer, float and currency conversions to and from text, with the platform's rules and
// error messages. Float text uses the decimal separator of the settings given (the
// process-wide ones by default) and never the C++ locale.
#include "platform/api.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/types.h"

namespace rtl {

PLATFORM_API String IntToStr(Int64 v);
// Upper-case hexadecimal, at least `digits` digits (negative values in two's complement).
PLATFORM_API String IntToHex(Int64 v, int digits);

// Accept leading blanks, an optional sign and decimal digits, nothing after them; or, after
// the sign, hexadecimal digits behind "$", "x" or "0x" (any letter case) read as the type's
// bit pattern ("$FF" is 255, "$FFFFFFFF" is -1 as an Integer). Anything else, or a value out
// of range, raises EConvertError "'<s>' is not a valid integer value".
PLATFORM_API Integer StrToInt(StringView s);
PLATFORM_API Int64 StrToInt64(StringView s);
PLATFORM_API bool TryStrToInt(StringView s, Integer& out);
PLATFORM_API bool TryStrToInt64(StringView s, Int64& out);
PLATFORM_API Integer StrToIntDef(StringView s, Integer def);
PLATFORM_API Int64 StrToInt64Def(StringView s, Int64 def);

// General format: the shortest text with at most 15 significant digits, the settings'
// decimal separator, no grouping; exponent form ("1E20", "1,5E-7") below 0.00001 or beyond
// 15 integer digits. NAN, INF and -INF for the special values.
PLATFORM_API String FloatToStr(Extended v, const TFormatSettings& fs = FormatSettings());

// Blanks around, an optional sign, digits with at most one decimal separator and an
// optional exponent (E or e). Junk or overflow raises EConvertError
// "'<s>' is not a valid floating point value".
PLATFORM_API Extended StrToFloat(StringView s, const TFormatSettings& fs = FormatSettings());
PLATFORM_API bool TryStrToFloat(StringView s, Extended& out, const TFormatSettings& fs = FormatSettings());
PLATFORM_API Extended StrToFloatDef(StringView s, Extended def, const TFormatSettings& fs = FormatSettings());

// Shortest exact text of the four-decimal value ("1234,5", "12").
PLATFORM_API String CurrToStr(Currency v, const TFormatSettings& fs = FormatSettings());
// Read as StrToFloat does, exactly in decimal, rounded to four decimals half away from zero.
// Out of the Currency range is a failure.
PLATFORM_API bool TryStrToCurr(StringView s, Currency& out, const TFormatSettings& fs = FormatSettings());
// Raises EConvertError "'<s>' is not a valid floating point value".
PLATFORM_API Currency StrToCurr(StringView s, const TFormatSettings& fs = FormatSettings());

// Nearest four-decimal value, exact ties to even as the platform's FPU stores it; NaN or out
// of range raises EInvalidOp.
PLATFORM_API Currency DoubleToCurrency(double v);
PLATFORM_API double CurrencyToDouble(Currency c);

}  // namespace rtl
