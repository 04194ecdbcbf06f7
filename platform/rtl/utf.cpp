/*
 * Converts through a temporary icu::UnicodeString, passing explicit lengths both ways so embedded
 * NULs survive; the result is copied out before the temporary goes.
 */
#include "platform/rtl/utf.h"

#include <unicode/unistr.h>

namespace rtl {

std::string ToUtf8(StringView text) {
  std::string out;
  icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())).toUTF8String(out);
  return out;
}

String FromUtf8(std::string_view text) {
  auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  return String(reinterpret_cast<const Char*>(u.getBuffer()), static_cast<size_t>(u.length()));
}

}  // namespace rtl
