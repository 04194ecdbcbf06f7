#pragma once
// Where the layout files shipped with the module are found.
#include "platform/api.h"
#include "platform/rtl/types.h"

namespace report {

// The path of a layout file: in the folder INSIGNIAS_LAYOUT_DIR names, when set; else in the
// source tree's library folder, when the file is there (development and tests); else beside
// the running platform library, where an installation puts it.
PLATFORM_API rtl::String LayoutFilePath(rtl::StringView fileName);

}  // namespace report
