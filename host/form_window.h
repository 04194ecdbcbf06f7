#pragma once
// The module's window, reached by control names through the window API only.
#include <string>

#include "platform/vcl/window_api.h"

namespace host {

class FormWindow {
 public:
  explicit FormWindow(ZwHwnd window) : window_(window) {}

  // The control of that name; raises std::runtime_error when the window has none.
  ZwHwnd Control(const char16_t* name) const;
  // Text as UTF-8.
  std::string Text(const char16_t* name) const;
  // The window API's status of each action (ZW_OK, ZW_ABORTED ...).
  int32_t SetText(const char16_t* name, const std::string& text) const;
  int32_t Click(const char16_t* name) const;
  // A command of the control's own with one text argument (ZwCommand).
  int32_t Command(const char16_t* name, const char16_t* command, const std::string& argument) const;
  // Focuses the control and leaves it, as a user tabbing out of it.
  int32_t Leave(const char16_t* name) const;
  int32_t SetItemIndex(const char16_t* name, int32_t index) const;
  int32_t ItemCount(const char16_t* name) const;
  bool Checked(const char16_t* name) const;
  ZwGaugeState Gauge(const char16_t* name) const;

 private:
  ZwHwnd window_;
};

}  // namespace host
