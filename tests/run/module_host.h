#pragma once
// The module as a host uses it: libCInsCalc.so opened with dlopen, loaded with a session through
// ZOpLoadDllW, its window driven through the platform's window API, and a presenter installed
// with ZwSetPresenter that records what the user is shown and answers every box with OK.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/types.h"
#include "platform/vcl/window_api.h"

namespace run_test {

struct ShownBox {
  rtl::String text;
  rtl::String caption;
  int32_t flags;
};

struct ShownError {
  rtl::String message;
  std::string className;
};

struct Session {
  rtl::String protocol;  // "DCOM" or "LOCAL"
  rtl::String server;    // host:port for DCOM, the database for LOCAL
  rtl::String user = u"demo";
  rtl::String password;
  rtl::String company = u"1";
};

class ModuleHost {
 public:
  // Installs the presenter; the module is `library` (a dlopen handle the caller keeps open
  // while this lives) or, when null, the one opened once per process.
  explicit ModuleHost(void* library = nullptr);
  // Unloads the module when loaded and removes the presenter.
  ~ModuleHost();
  ModuleHost(const ModuleHost&) = delete;
  ModuleHost& operator=(const ModuleHost&) = delete;

  // ZOpLoadDllW; the form's window, 0 when the load failed.
  ZwHwnd Load(const Session& session);
  void Unload();
  ZwHwnd Window() const { return window_; }

  ZwHwnd Control(const char16_t* name) const;
  rtl::String Text(const char16_t* name) const;
  int32_t SetText(const char16_t* name, const rtl::String& text) const;
  int32_t Leave(const char16_t* name) const;
  int32_t Click(const char16_t* name) const;
  bool Enabled(const char16_t* name) const;
  // The tab of a tab sheet, or the control itself, as the user can see it.
  bool Visible(const char16_t* name) const;
  ZwGaugeState Gauge(const char16_t* name) const;

  // Called for each box, after it is recorded and before it is answered.
  std::function<void(const ShownBox&)> onBox;
  std::vector<ShownBox> boxes;
  std::vector<ShownError> errors;
  int previews = 0;  // reports handed to the preview

 private:
  static int32_t OnMessageBox(void* user, const char16_t* text, const char16_t* caption, int32_t flags);
  static void OnShowError(void* user, const char16_t* message, const char* className);
  static void OnPreview(void* user, void* report);

  void* library_;
  ZwHwnd window_ = 0;
};

}  // namespace run_test
