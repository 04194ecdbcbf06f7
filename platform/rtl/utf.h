#pragma once
// Conversions between the platform's UTF-16 strings and UTF-8 at I/O boundaries.
#include <string>
#include <string_view>

#include "platform/api.h"
#include "platform/rtl/types.h"

namespace rtl {

// Unpaired surrogates become U+FFFD.
PLATFORM_API std::string ToUtf8(StringView text);
// Invalid UTF-8 sequences become U+FFFD.
PLATFORM_API String FromUtf8(std::string_view text);

}  // namespace rtl
