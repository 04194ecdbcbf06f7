/*
 * Wraps the window API so that callers name controls and use UTF-8. Each action looks its control
 * up again through Control, so no control handle is kept between calls and a missing name raises
 * an exception, while a refused action comes back as a status.
 */
#include "host/form_window.h"

#include <stdexcept>

#include "platform/rtl/utf.h"

namespace host {

ZwHwnd FormWindow::Control(const char16_t* name) const {
  ZwHwnd found = 0;
  if (ZwFindControl(window_, name, &found) != ZW_OK)
    throw std::runtime_error("la ventana del módulo no tiene el control " + rtl::ToUtf8(name));
  return found;
}

std::string FormWindow::Text(const char16_t* name) const {
  const ZwHwnd control = Control(name);
  int32_t needed = 0;
  // The first call only asks for the length, without the terminator: for "10/03/2024" it is 10, so
  // the buffer holds 11 units and is cut back to 10 afterwards.
  ZwGetText(control, nullptr, 0, &needed);
  std::u16string text(static_cast<size_t>(needed) + 1, u'\0');
  if (ZwGetText(control, text.data(), needed + 1, &needed) != ZW_OK) return {};
  text.resize(static_cast<size_t>(needed));
  return rtl::ToUtf8(text);
}

int32_t FormWindow::SetText(const char16_t* name, const std::string& text) const {
  // The length passed on counts UTF-16 units, not UTF-8 bytes: "ñ" is two bytes but one unit.
  const std::u16string wide = rtl::FromUtf8(text);
  return ZwSetText(Control(name), wide.c_str(), static_cast<int32_t>(wide.size()));
}

int32_t FormWindow::Click(const char16_t* name) const { return ZwClick(Control(name)); }

int32_t FormWindow::Command(const char16_t* name, const char16_t* command,
                            const std::string& argument) const {
  const std::u16string wide = rtl::FromUtf8(argument);
  return ZwCommand(Control(name), command, wide.c_str());
}

// The control is left only if it took the focus; otherwise the focus status is returned.
int32_t FormWindow::Leave(const char16_t* name) const {
  const ZwHwnd control = Control(name);
  const int32_t focused = ZwSetFocus(control);
  return focused == ZW_OK ? ZwLeave(control) : focused;
}

int32_t FormWindow::SetItemIndex(const char16_t* name, int32_t index) const {
  return ZwSetItemIndex(Control(name), index);
}

int32_t FormWindow::ItemCount(const char16_t* name) const {
  // Stays 0 if the call fails without setting it, so a caller sees an empty list.
  int32_t count = 0;
  ZwGetItemCount(Control(name), &count);
  return count;
}

bool FormWindow::Checked(const char16_t* name) const {
  int32_t checked = 0;
  ZwGetChecked(Control(name), &checked);
  return checked == 1;
}

ZwGaugeState FormWindow::Gauge(const char16_t* name) const {
  ZwGaugeState state{};
  ZwGetGauge(Control(name), &state);
  return state;
}

}  // namespace host
