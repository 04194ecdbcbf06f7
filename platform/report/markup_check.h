#pragma once
// Pango's own verdict on a markup text, for the checks and the fuzz target that hold the tag
// reading to its promise; the renderer never hands pango markup it did not make itself.
#include <string>
#include <string_view>

#include "platform/api.h"

namespace report {

// True when pango_parse_markup accepts the markup; plainText (when given) receives the text
// pango reads from it, as UTF-8.
PLATFORM_API bool PangoAcceptsMarkup(std::string_view markup, std::string* plainText = nullptr);

}  // namespace report
