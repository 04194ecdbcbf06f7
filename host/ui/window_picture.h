#pragma once
// A picture of a window as the page draws it, read through the window API on the UI thread:
// every control with its kind, name, bounds, state and text, its children inside it.
#include <nlohmann/json.hpp>

#include "platform/vcl/window_api.h"

namespace host::ui {

// The window and everything in it. Requires: the UI thread.
nlohmann::json PictureOf(ZwHwnd window);

}  // namespace host::ui
