/*
 * Drives a dlopened module through its exported load and unload functions and through the window
 * API. The constructor registers static callbacks with the object itself as their user pointer, so
 * boxes, errors and previews shown during a call are recorded in that object. Load keeps the
 * window that the control helpers search by name, which is why they need a successful Load first.
 */
#include "module_host.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/rtl/utf.h"
#include "platform/vcl/control.h"
#include "platform/vcl/handle_table.h"
#include "platform/vcl/page_control.h"

namespace run_test {
namespace {

using LoadWide = uint32_t (*)(int32_t, const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                              const char16_t*, const char16_t*, const char16_t*, const char16_t*);
using UnloadExport = void (*)();

// Opened once: the module's process-wide state stays as a host's would between loads.
void* Library() {
  static void* handle = [] {
    // RTLD_NOW resolves the module's symbols here, so an unresolved one fails the open with
    // dlerror's text instead of a later call. A failed open is remembered as null too, since the
    // initializer runs once.
    void* opened = dlopen(CINSCALC_PATH, RTLD_NOW | RTLD_LOCAL);
    if (opened == nullptr) ADD_FAILURE() << dlerror();
    return opened;
  }();
  return handle;
}

template <class F>
F Export(void* library, const char* name) {
  // dlsym gives a bare address and the cast checks nothing, so F must match the exported
  // function's real signature.
  return reinterpret_cast<F>(dlsym(library, name));
}

}  // namespace

ModuleHost::ModuleHost(void* library) : library_(library != nullptr ? library : Library()) {
  ZwPresenter presenter{};
  presenter.size = sizeof presenter;
  presenter.user = this;
  presenter.message_box = &ModuleHost::OnMessageBox;
  presenter.show_error = &ModuleHost::OnShowError;
  presenter.preview_report = &ModuleHost::OnPreview;
  // Runs before the presenter is installed, so that old notices do not end up in this object's
  // records.
  ZwProcessMessages();  // notices left by earlier tests
  EXPECT_EQ(ZwSetPresenter(&presenter), ZW_OK);
}

ModuleHost::~ModuleHost() {
  // Unloading comes first, while the presenter is still installed and can record what the module
  // shows as it closes.
  Unload();
  ZwSetPresenter(nullptr);
}

ZwHwnd ModuleHost::Load(const Session& s) {
  window_ = Export<LoadWide>(library_, "ZOpLoadDllW")(0, s.protocol.c_str(), u"DEMO", s.server.c_str(),
                                                      s.user.c_str(), s.password.c_str(), s.company.c_str(),
                                                      u"", u"3.1;22/12/2026");
  return window_;
}

void ModuleHost::Unload() {
  // Lets a test unload explicitly and the destructor run afterwards; it also covers a load that
  // returned 0.
  if (window_ == 0) return;
  Export<UnloadExport>(library_, "ZOpUnLoadDll")();
  window_ = 0;
}

ZwHwnd ModuleHost::Control(const char16_t* name) const {
  ZwHwnd found = 0;
  EXPECT_EQ(ZwFindControl(window_, name, &found), ZW_OK) << rtl::ToUtf8(name);
  return found;
}

rtl::String ModuleHost::Text(const char16_t* name) const {
  const ZwHwnd control = Control(name);
  int32_t needed = 0;
  // Asks for the length only. For a text of 5 units, needed becomes 5, the buffer gets 6 to hold
  // the terminator, and the final resize cuts it back to 5.
  ZwGetText(control, nullptr, 0, &needed);
  rtl::String text(static_cast<size_t>(needed) + 1, u'\0');
  EXPECT_EQ(ZwGetText(control, text.data(), needed + 1, &needed), ZW_OK);
  text.resize(static_cast<size_t>(needed));
  return text;
}

int32_t ModuleHost::SetText(const char16_t* name, const rtl::String& text) const {
  return ZwSetText(Control(name), text.c_str(), -1);
}

int32_t ModuleHost::Leave(const char16_t* name) const {
  const int32_t focused = ZwSetFocus(Control(name));
  // A refused focus is returned as it is and the leave is not attempted, so the caller sees the
  // first step that failed.
  return focused == ZW_OK ? ZwLeave(Control(name)) : focused;
}

int32_t ModuleHost::Click(const char16_t* name) const { return ZwClick(Control(name)); }

bool ModuleHost::Enabled(const char16_t* name) const {
  int32_t enabled = 0;
  EXPECT_EQ(ZwGetEnabled(Control(name), &enabled, nullptr), ZW_OK);
  return enabled != 0;
}

bool ModuleHost::Visible(const char16_t* name) const {
  // A tab sheet's tab has no handle of its own in the window API: its visibility is the sheet's.
  if (auto* sheet = dynamic_cast<vcl::TTabSheet*>(vcl::FindControl(Control(name))))
    return sheet->TabVisible();
  int32_t visible = 0;
  EXPECT_EQ(ZwGetVisible(Control(name), &visible, nullptr), ZW_OK);
  return visible != 0;
}

ZwGaugeState ModuleHost::Gauge(const char16_t* name) const {
  ZwGaugeState state{};
  EXPECT_EQ(ZwGetGauge(Control(name), &state), ZW_OK);
  return state;
}

int32_t ModuleHost::OnMessageBox(void* user, const char16_t* text, const char16_t* caption, int32_t flags) {
  auto* host = static_cast<ModuleHost*>(user);
  host->boxes.push_back({text, caption, flags});
  // The reference points into boxes, so the callback may use it only until another box is
  // recorded.
  if (host->onBox) host->onBox(host->boxes.back());
  return 1;  // IDOK
}

void ModuleHost::OnShowError(void* user, const char16_t* message, const char* className) {
  static_cast<ModuleHost*>(user)->errors.push_back({message, className});
}

void ModuleHost::OnPreview(void* user, void*) { ++static_cast<ModuleHost*>(user)->previews; }

}  // namespace run_test
