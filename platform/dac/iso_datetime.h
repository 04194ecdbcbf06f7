#pragma once
// TDateTime serials as the databases write them in text: "2023-12-31", "2023-12-31 23:59:59.250",
// "23:59:59.250". Both drivers read and write dates through these, so a value that goes in as a
// date or timestamp comes back as the same serial.
#include <optional>
#include <string>
#include <string_view>

#include "platform/api.h"
#include "platform/rtl/types.h"

namespace dac {

// The serial rounded to the millisecond (a rounding up to midnight carries into the next day)
// and checked to lie in years 1..9999; nullopt otherwise.
PLATFORM_API std::optional<rtl::TDateTime> NormalizeTimestamp(rtl::TDateTime serial) noexcept;

// "YYYY-MM-DD" of the serial's day. Raise rtl::EConvertError outside years 1..9999.
PLATFORM_API std::string FormatIsoDate(rtl::TDateTime serial);
// "YYYY-MM-DD HH:MM:SS", with ".mmm" only when the milliseconds are not zero, so the text sorts
// and compares as the instants do.
PLATFORM_API std::string FormatIsoTimestamp(rtl::TDateTime serial);
// "HH:MM:SS" (".mmm" as above) of the serial's time of day.
PLATFORM_API std::string FormatIsoTime(rtl::TDateTime serial);

// "YYYY-MM-DD"; a timestamp text gives its day.
PLATFORM_API std::optional<rtl::TDateTime> ParseIsoDate(std::string_view text) noexcept;
// "YYYY-MM-DD[( |T)HH:MM[:SS[.f...]]]" with any number of fraction digits, rounded to the
// millisecond; a trailing UTC offset ("+00", "-05:30", "Z") is ignored.
PLATFORM_API std::optional<rtl::TDateTime> ParseIsoTimestamp(std::string_view text) noexcept;
// "HH:MM[:SS[.f...]]" as a serial below 1; "24:00:00" is refused.
PLATFORM_API std::optional<rtl::TDateTime> ParseIsoTime(std::string_view text) noexcept;

}  // namespace dac
