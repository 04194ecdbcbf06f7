#pragma once
// What a report's layout asks of the preview window that shows it; the host's preview reads it.
#include <vector>

#include "platform/api.h"
#include "platform/rtl/types.h"

namespace report {

struct PLATFORM_API TPreviewOptions {
  bool AllowEdit = false;
  int Zoom = 100;  // per cent
  // The preview's buttons, by the names the layout gives ("Print", "Export", "Zoom" ...).
  std::vector<rtl::String> Buttons;
};

}  // namespace report
