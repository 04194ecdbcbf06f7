// The window API's control functions: find, read, set and act on controls as a user would.
#include <string>

#include "platform/vcl/check_box.h"
#include "platform/vcl/combo_box.h"
#include "platform/vcl/edit.h"
#include "platform/vcl/form.h"
#include "platform/vcl/gauge.h"
#include "platform/vcl/memo.h"
#include "platform/vcl/page_control.h"
#include "platform/vcl/window_api.h"
#include "platform/vcl/window_api_guard.h"

using namespace vcl;
using namespace vcl::window_api;

namespace {

// Turns a host's pointer and length into a string before any control is touched. Length -1 means
// NUL-terminated, so it needs a real pointer; a null pointer passes only with length 0 and gives
// an empty string. With null and -1, or with length -2, it throws the status, which guarded turns
// into the return value because no exception may cross the C interface.
rtl::String TextArgument(const char16_t* text, std::int32_t length) {
  if (length < -1 || (text == nullptr && length != 0)) throw Status{ZW_E_BAD_ARGUMENT};
  if (text == nullptr) return {};
  // An explicit length counts UTF-16 code units, not characters, so a surrogate pair takes two.
  return length == -1 ? rtl::String(text) : rtl::String(text, static_cast<std::size_t>(length));
}

// Fills the record for both ZwEnumChildren and ZwGetControlInfo. The kind, class name and name are
// borrowed pointers, not copies, so a host that keeps them must copy the text itself.
void Describe(TControl& control, ZwControlInfo& info) {
  info.handle = control.Handle();
  info.kind = control.ControlKind();
  info.class_name = control.ClassName();
  info.name = control.Name().c_str();
  info.left = control.Left();
  info.top = control.Top();
  info.width = control.Width();
  info.height = control.Height();
  info.visible = control.Visible() ? 1 : 0;
  info.enabled = control.Enabled() ? 1 : 0;
}

}  // namespace

extern "C" {

int32_t ZwFindControl(ZwHwnd parent, const char16_t* name, ZwHwnd* found) {
  return guarded(Thread::ui, [&]() -> int32_t {
    requireArgument(name);
    requireArgument(found);
    TControl* control = as<TWinControl>(parent).FindChildControl(name);
    // When nothing matches, *found is left as the caller had it; only the status tells the two
    // cases apart.
    if (control == nullptr) return ZW_E_NOT_FOUND;
    *found = control->Handle();
    return ZW_OK;
  });
}

int32_t ZwGetText(ZwHwnd handle, char16_t* buffer, int32_t capacity, int32_t* needed) {
  return guarded(Thread::ui,
                 [&]() -> int32_t { return copyOut(control(handle).Text(), buffer, capacity, needed); });
}

int32_t ZwSetText(ZwHwnd handle, const char16_t* text, int32_t length) {
  return guarded(Thread::ui, [&]() -> int32_t {
    // Converted before the handle is looked up, so a bad length is reported even when the handle
    // is bad too.
    const rtl::String value = TextArgument(text, length);
    TControl& target = control(handle);
    // These three classes and their descendants take text the way a user enters it, through
    // UserSetText; for every other control the text is its caption.
    const bool takesInput = dynamic_cast<TEdit*>(&target) != nullptr ||
                            dynamic_cast<TComboBox*>(&target) != nullptr ||
                            dynamic_cast<TMemo*>(&target) != nullptr;
    if (!takesInput) {
      target.SetCaption(value);
      return ZW_OK;
    }
    // Must come before UserSetText, which can run the change handler: a refused call leaves the
    // control as it was and fires nothing.
    requireAccessible(target);
    const bool listOnly = dynamic_cast<TComboBox*>(&target) != nullptr;
    // UserSetText only says that the text was refused; the reason is derived from the class. A
    // combo box has no item with that text, while an edit or memo is read-only.
    if (!target.UserSetText(value)) return listOnly ? ZW_E_NOT_FOUND : ZW_E_READ_ONLY;
    return ZW_OK;
  });
}

int32_t ZwClick(ZwHwnd handle) {
  return guarded(Thread::ui, [&]() -> int32_t {
    TControl& target = control(handle);
    // A tab sheet is clicked on its tab, which shows while its page does not.
    auto* sheet = dynamic_cast<TTabSheet*>(&target);
    // For a sheet inside a page control, the tab and the page control decide whether the user
    // could click. The ordinary check on the sheet itself would refuse an inactive page, which is
    // just the one worth clicking. A sheet without a page control has no tab and takes the
    // ordinary check.
    if (sheet != nullptr && sheet->PageControl() != nullptr) {
      if (!sheet->TabVisible()) return ZW_E_NOT_ACCESSIBLE;
      requireAccessible(*sheet->PageControl());
    } else {
      requireAccessible(target);
    }
    target.UserClick();
    return ZW_OK;
  });
}

int32_t ZwCommand(ZwHwnd handle, const char16_t* command, const char16_t* argument) {
  return guarded(Thread::ui, [&]() -> int32_t {
    if (command == nullptr) return ZW_E_BAD_ARGUMENT;
    TControl& target = control(handle);
    // A null argument becomes an empty string, so a command that needs none, such as
    // "ClearCriteria", can be sent without one.
    const rtl::String text = argument == nullptr ? rtl::String() : rtl::String(argument);
    // False from HostCommand means the control does not know the command. An argument it knows but
    // refuses comes back as an error through guarded instead.
    return target.HostCommand(command, text) ? ZW_OK : ZW_E_NOT_SUPPORTED;
  });
}

int32_t ZwDblClick(ZwHwnd handle) {
  return guarded(Thread::ui, [&]() -> int32_t {
    TControl& target = control(handle);
    requireAccessible(target);
    target.DblClick();
    return ZW_OK;
  });
}

int32_t ZwKeyPress(ZwHwnd handle, char16_t key) {
  return guarded(Thread::ui, [&]() -> int32_t {
    auto& target = as<TWinControl>(handle);
    if (!target.CanFocus()) return ZW_E_NOT_ACCESSIBLE;
    // A control that already has the focus skips SetFocus, so typing several characters in a row
    // does not run the enter and exit handlers for each one.
    if (!target.Focused()) {
      // Moving the focus runs handlers that may free this very control. The handle is therefore
      // looked up again before target is used, and that test must stay on the left of the || so
      // that Focused() is not called on a freed object.
      target.SetFocus();
      // An exit handler elsewhere may have kept the focus; the key then goes nowhere.
      if (FindControl(handle) == nullptr || !target.Focused()) return ZW_E_NOT_FOCUSED;
    }
    target.PressKey(key);
    return ZW_OK;
  });
}

int32_t ZwSetFocus(ZwHwnd handle) {
  return guarded(Thread::ui, [&]() -> int32_t {
    auto& target = as<TWinControl>(handle);
    if (!target.CanFocus()) return ZW_E_NOT_ACCESSIBLE;
    // ZW_OK means the focus was asked for, not that it stayed: unlike ZwKeyPress, nothing checks
    // afterwards whether a handler moved it. ZwGetFocused tells.
    target.SetFocus();
    return ZW_OK;
  });
}

int32_t ZwLeave(ZwHwnd handle) {
  return guarded(Thread::ui, [&]() -> int32_t {
    auto& target = as<TWinControl>(handle);
    if (!target.Focused()) return ZW_E_NOT_FOCUSED;
    target.Leave();
    return ZW_OK;
  });
}

int32_t ZwGetFocused(ZwHwnd handle, int32_t* focused) {
  return guarded(Thread::ui, [&]() -> int32_t {
    requireArgument(focused);
    *focused = as<TWinControl>(handle).Focused() ? 1 : 0;
    return ZW_OK;
  });
}

int32_t ZwGetChecked(ZwHwnd handle, int32_t* checked) {
  return guarded(Thread::ui, [&]() -> int32_t {
    requireArgument(checked);
    *checked = as<TCheckBox>(handle).State();
    return ZW_OK;
  });
}

int32_t ZwGetItemIndex(ZwHwnd handle, int32_t* index) {
  return guarded(Thread::ui, [&]() -> int32_t {
    requireArgument(index);
    TControl& target = control(handle);
    // Combo boxes and page controls share no index interface, so each is tried in turn; any other
    // control gets ZW_E_NOT_SUPPORTED and *index stays untouched.
    if (auto* combo = dynamic_cast<TComboBox*>(&target)) {
      *index = combo->ItemIndex();
    } else if (auto* pages = dynamic_cast<TPageControl*>(&target)) {
      *index = pages->ActivePageIndex();
    } else {
      return ZW_E_NOT_SUPPORTED;
    }
    return ZW_OK;
  });
}

int32_t ZwSetItemIndex(ZwHwnd handle, int32_t index) {
  return guarded(Thread::ui, [&]() -> int32_t {
    TControl& target = control(handle);
    if (auto* combo = dynamic_cast<TComboBox*>(&target)) {
      // Checked inside each branch, not ahead of them, so that a control of another class reports
      // ZW_E_NOT_SUPPORTED even while it is hidden or disabled.
      requireAccessible(target);
      // With three items, 0 to 2 pass. ZwGetItemIndex may return -1, but -1 is refused here, so a
      // selection cannot be cleared this way.
      if (index < 0 || index >= combo->Items().Count()) return ZW_E_BAD_ARGUMENT;
      combo->UserSelect(index);
    } else if (auto* pages = dynamic_cast<TPageControl*>(&target)) {
      requireAccessible(target);
      if (index < 0 || index >= pages->PageCount()) return ZW_E_BAD_ARGUMENT;
      pages->SelectPage(pages->Pages(index));
    } else {
      return ZW_E_NOT_SUPPORTED;
    }
    return ZW_OK;
  });
}

int32_t ZwGetItemCount(ZwHwnd handle, int32_t* count) {
  return guarded(Thread::ui, [&]() -> int32_t {
    requireArgument(count);
    *count = as<TComboBox>(handle).Items().Count();
    return ZW_OK;
  });
}

int32_t ZwGetItemText(ZwHwnd handle, int32_t index, char16_t* buffer, int32_t capacity, int32_t* needed) {
  return guarded(Thread::ui, [&]() -> int32_t {
    // A reference into the combo box's own list; the text is copied out before the call ends.
    const auto& items = as<TComboBox>(handle).Items();
    if (index < 0 || index >= items.Count()) return ZW_E_BAD_ARGUMENT;
    return copyOut(items[index], buffer, capacity, needed);
  });
}

int32_t ZwGetVisible(ZwHwnd handle, int32_t* visible, int32_t* showing) {
  return guarded(Thread::ui, [&]() -> int32_t {
    const TControl& target = control(handle);
    // Each output is optional and written on its own. A visible control on a hidden form gives
    // *visible 1 and *showing 0.
    if (visible != nullptr) *visible = target.Visible() ? 1 : 0;
    if (showing != nullptr) *showing = target.Showing() ? 1 : 0;
    return ZW_OK;
  });
}

int32_t ZwGetEnabled(ZwHwnd handle, int32_t* enabled, int32_t* usable) {
  return guarded(Thread::ui, [&]() -> int32_t {
    const TControl& target = control(handle);
    if (enabled != nullptr) *enabled = target.Enabled() ? 1 : 0;
    if (usable != nullptr) *usable = target.EnabledChain() ? 1 : 0;
    return ZW_OK;
  });
}

int32_t ZwGetGauge(ZwHwnd handle, ZwGaugeState* state) {
  return guarded(Thread::ui, [&]() -> int32_t {
    requireArgument(state);
    const auto& gauge = as<TGauge>(handle);
    state->min_value = gauge.MinValue();
    state->max_value = gauge.MaxValue();
    state->progress = gauge.Progress();
    state->percent_done = gauge.PercentDone();
    state->fore_color = gauge.ForeColor();
    state->back_color = gauge.BackColor();
    return ZW_OK;
  });
}

int32_t ZwEnumChildren(ZwHwnd parent, ZwEnumCallback callback, void* user) {
  return guarded(Thread::ui, [&]() -> int32_t {
    if (callback == nullptr) return ZW_E_BAD_ARGUMENT;
    // All handles are collected before the first callback, so a callback may add, move or free
    // controls without disturbing the loop. Controls it adds are not visited in this call.
    std::vector<ZwHwnd> children;
    if (parent == 0) {
      TApplication& application = *Application();
      for (int i = 0; i < application.ComponentCount(); ++i) {
        // The application also owns components that are not windows, which are passed over. A
        // window that has a parent is left out too, since it is listed among that parent's
        // children.
        auto* window = dynamic_cast<TWinControl*>(application.Components(i));
        if (window != nullptr && window->Parent() == nullptr) children.push_back(window->Handle());
      }
    } else {
      auto& window = as<TWinControl>(parent);
      for (int i = 0; i < window.ControlCount(); ++i) children.push_back(window.Controls(i)->Handle());
    }
    // By handle, so that a callback that frees controls cannot leave a dangling pointer here.
    for (ZwHwnd child : children) {
      TControl* control = FindControl(child);
      // An earlier callback freed this one; it is skipped without an error.
      if (control == nullptr) continue;
      ZwControlInfo info{};
      // Described only when its turn comes, so the host sees changes made by earlier callbacks.
      Describe(*control, info);
      // Stopping early is a normal end and still returns ZW_OK.
      if (callback(&info, user) == 0) break;
    }
    return ZW_OK;
  });
}

int32_t ZwGetControlInfo(ZwHwnd handle, ZwControlInfo* info) {
  return guarded(Thread::ui, [&]() -> int32_t {
    requireArgument(info);
    Describe(control(handle), *info);
    return ZW_OK;
  });
}

int32_t ZwSetParentWindow(ZwHwnd handle, ZwHwnd parent) {
  return guarded(Thread::ui, [&]() -> int32_t {
    auto& window = as<TWinControl>(handle);
    if (parent == 0) {
      window.SetParent(nullptr);
      return ZW_OK;
    }
    auto& container = as<TWinControl>(parent);
    // Putting a window inside one of its own descendants would close the parent chain into a ring,
    // and any walk up the parents would never end.
    if (window.ContainsControl(&container)) return ZW_E_BAD_ARGUMENT;
    window.SetParent(&container);
    return ZW_OK;
  });
}

int32_t ZwSetBounds(ZwHwnd handle, int32_t left, int32_t top, int32_t width, int32_t height) {
  return guarded(Thread::ui, [&]() -> int32_t {
    // No check for hidden or disabled here: placing a window is the host's layout, not a user
    // action, so a form can be sized before it is shown.
    control(handle).SetBounds(left, top, width, height);
    return ZW_OK;
  });
}

int32_t ZwCloseForm(ZwHwnd handle) {
  return guarded(Thread::ui, [&]() -> int32_t {
    as<TForm>(handle).Close();
    return ZW_OK;
  });
}

int32_t ZwSetModalResult(ZwHwnd handle, int32_t result) {
  return guarded(Thread::ui, [&]() -> int32_t {
    as<TForm>(handle).SetModalResult(result);
    return ZW_OK;
  });
}

}  // extern "C"
