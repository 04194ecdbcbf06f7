#pragma once
// Check for names that must be spliced into SQL text (savepoints, a sequence's table and column):
// only a plain identifier may go in, never outside text.
#include <string_view>

#include "platform/api.h"

namespace dac {

// A letter or '_' followed by letters, digits or '_', at most 63 characters (ASCII only).
PLATFORM_API bool IsPlainIdentifier(std::string_view name) noexcept;

}  // namespace dac
