#pragma once
// The platform's number patterns (FormatFloat): digit placeholders 0 and #, the decimal
// point, "," anywhere among a section's digits for thousands grouping of the integer part, E+ E- e+ e- for
// scientific notation, quoted literals and up to three sections positive;negative;zero. Digits are rounded
// half away from zero from the value's 18 significant decimal digits; the settings give the separators.
#include "platform/api.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/types.h"

namespace rtl {

// Never fails, for any pattern. An empty pattern or positive section, or a value of more
// than 18 integer digits under a pattern without exponent, gives FloatToStr's general format.
PLATFORM_API String FormatFloat(StringView pattern, Extended value,
                                const TFormatSettings& fs = FormatSettings());
// The same patterns for a Currency value (exact: four decimals).
PLATFORM_API String FormatCurr(StringView pattern, Currency value,
                               const TFormatSettings& fs = FormatSettings());

}  // namespace rtl
