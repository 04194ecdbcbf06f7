#pragma once
// Component names: plain identifiers compared without regard to letter case.
#include "platform/rtl/types.h"

namespace vcl::names {

bool isValidIdentifier(rtl::StringView name);
bool same(rtl::StringView a, rtl::StringView b);

}  // namespace vcl::names
