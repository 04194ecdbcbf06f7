#pragma once
// The browser host's side of the window system: message boxes and dialogs wait for the page's
// answer, errors and reports are handed to the page, repaints and modal forms are noted for the
// next picture of the window. Installed with ZwSetPresenter; its callbacks run on the UI thread.
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/ui/window_state.h"
#include "platform/vcl/window_api.h"

namespace host::ui {

class BrowserPresenter {
 public:
  // Reports go to `report_folder` (private to the user) and are served under /report/.
  // `publish` draws the window now; it runs before a box waits, so the page sees the window
  // as the box found it.
  BrowserPresenter(WindowState& state, std::filesystem::path report_folder, std::function<void()> publish);
  ~BrowserPresenter();
  BrowserPresenter(const BrowserPresenter&) = delete;
  BrowserPresenter& operator=(const BrowserPresenter&) = delete;

  // Errors of the standard display for which `hold` answers true are not shown (UI thread).
  void SetErrorFilter(std::function<bool(const std::string& message, const std::string& class_name)> hold) {
    hold_error_ = std::move(hold);
  }
  // The modal forms now open, oldest first.
  const std::vector<ZwHwnd>& modal_forms() const { return modal_forms_; }
  // Set by every repaint notice; the loop takes it to know that the window needs a new picture.
  bool TakeRepaint() { return repainted_.exchange(false); }
  // The file of report `name` ("1.pdf"), empty when there is none of that name.
  std::filesystem::path ReportFile(const std::string& name) const;

 private:
  static int32_t OnMessageBox(void* user, const char16_t* text, const char16_t* caption, int32_t flags);
  static int32_t OnMessageDlg(void* user, const char16_t* message, const char16_t* caption, int32_t type,
                              uint32_t buttons, int32_t help_context);
  static void OnShowError(void* user, const char16_t* message, const char* class_name);
  static void OnRepaint(void* user, ZwHwnd control);
  static void OnModalShown(void* user, ZwHwnd form);
  static void OnModalClosed(void* user, ZwHwnd form, int32_t result);
  static void OnPreview(void* user, void* report);

  WindowState& state_;
  std::filesystem::path report_folder_;
  std::function<void()> publish_;
  std::function<bool(const std::string&, const std::string&)> hold_error_;
  std::vector<ZwHwnd> modal_forms_;
  std::atomic<bool> repainted_{true};
  int reports_ = 0;
};

}  // namespace host::ui
