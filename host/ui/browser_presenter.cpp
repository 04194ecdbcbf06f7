#include "host/ui/browser_presenter.h"

#include <algorithm>
#include <exception>
#include <iostream>

#include "cli/failure_explanation.h"
#include "host/console_presenter.h"
#include "host/ui/message_buttons.h"
#include "platform/rtl/utf.h"
#include "platform/vcl/message_box_flags.h"

namespace host::ui {
namespace {

using nlohmann::json;

const char* IconOfBox(int32_t flags) {
  switch (flags & vcl::MB_ICONMASK) {
    case vcl::MB_ICONERROR:
      return "error";
    case vcl::MB_ICONQUESTION:
      return "question";
    case vcl::MB_ICONWARNING:
      return "warning";
    case vcl::MB_ICONINFORMATION:
      return "information";
    default:
      return "";
  }
}

// A message dialog's type: its icon, and its caption when it brings none.
struct DialogLook {
  const char* icon;
  const char* caption;
};
// An unknown type gets an empty icon and caption, so such a dialog shows only the title it brings.
DialogLook LookOfDialog(int32_t type) {
  switch (type) {
    case 0:
      return {"warning", "Advertencia"};
    case 1:
      return {"error", "Error"};
    case 2:
      return {"information", "Información"};
    case 3:
      return {"question", "Confirmación"};
    default:
      return {"", ""};
  }
}

// Nothing may unwind through the C boundary of a callback.
template <class Body>
void Guarded(Body&& body) noexcept {
  try {
    body();
  } catch (const std::exception& error) {
    std::cerr << "insignias: " << error.what() << '\n';
  }
}

}  // namespace

BrowserPresenter::BrowserPresenter(WindowState& state, std::filesystem::path report_folder,
                                   std::function<void()> publish)
    : state_(state), report_folder_(std::move(report_folder)), publish_(std::move(publish)) {
  ZwPresenter presenter{};
  presenter.size = sizeof presenter;
  // Each callback casts this pointer back to the presenter, so the object must stay alive and in
  // place until the destructor uninstalls it.
  presenter.user = this;
  presenter.message_box = &BrowserPresenter::OnMessageBox;
  presenter.message_dlg = &BrowserPresenter::OnMessageDlg;
  presenter.show_error = &BrowserPresenter::OnShowError;
  presenter.repaint = &BrowserPresenter::OnRepaint;
  presenter.modal_shown = &BrowserPresenter::OnModalShown;
  presenter.modal_closed = &BrowserPresenter::OnModalClosed;
  presenter.preview_report = &BrowserPresenter::OnPreview;
  ZwSetPresenter(&presenter);
}

// Runs before the members are destroyed, while the callbacks can still use them.
BrowserPresenter::~BrowserPresenter() { ZwSetPresenter(nullptr); }

std::filesystem::path BrowserPresenter::ReportFile(const std::string& name) const {
  // Only the names this presenter gives ("<n>.pdf"), never a path from the request.
  const auto dot = name.find('.');
  // The suffix is taken from the first dot: "12.pdf" passes, while "1.2.pdf", "../1.pdf" and
  // ".pdf" do not.
  if (dot == 0 || dot == std::string::npos || name.substr(dot) != ".pdf") return {};
  if (!std::all_of(name.begin(), name.begin() + static_cast<long>(dot),
                   [](char c) { return c >= '0' && c <= '9'; }))
    return {};
  const std::filesystem::path file = report_folder_ / name;
  std::error_code error;
  // The error_code form reports a failed lookup as false instead of throwing, so an unreadable or
  // absent file also gives an empty path.
  return std::filesystem::is_regular_file(file, error) ? file : std::filesystem::path();
}

int32_t BrowserPresenter::OnMessageBox(void* user, const char16_t* text, const char16_t* caption,
                                       int32_t flags) {
  auto& self = *static_cast<BrowserPresenter*>(user);
  json buttons = MessageBoxButtons(flags);
  // Set before anything can throw: if publishing or asking fails, or AskBox ends without a choice,
  // the caller still gets a result that suits the box.
  int32_t answer = AnswerWithoutUser(buttons);
  Guarded([&] {
    self.publish_();
    const auto chosen = self.state_.AskBox({{"text", Readable(text)},
                                            {"caption", Readable(caption)},
                                            {"icon", IconOfBox(flags)},
                                            {"buttons", buttons}});
    if (chosen) answer = *chosen;
  });
  return answer;
}

int32_t BrowserPresenter::OnMessageDlg(void* user, const char16_t* message, const char16_t* caption,
                                       int32_t type, uint32_t buttons, int32_t) {
  auto& self = *static_cast<BrowserPresenter*>(user);
  json shown = MessageDlgButtons(buttons);
  int32_t answer = AnswerWithoutUser(shown);
  Guarded([&] {
    const DialogLook look = LookOfDialog(type);
    // A null caption and an empty one are treated alike: both take the title of the dialog's type,
    // such as "Advertencia" for type 0.
    std::string title = caption != nullptr ? Readable(caption) : std::string();
    if (title.empty()) title = look.caption;
    self.publish_();
    const auto chosen = self.state_.AskBox(
        {{"text", Readable(message)}, {"caption", title}, {"icon", look.icon}, {"buttons", shown}});
    if (chosen) answer = *chosen;
  });
  return answer;
}

void BrowserPresenter::OnShowError(void* user, const char16_t* message, const char* class_name) {
  auto& self = *static_cast<BrowserPresenter*>(user);
  Guarded([&] {
    const std::string text = Readable(message), kind = class_name != nullptr ? class_name : "";
    if (self.hold_error_ && self.hold_error_(text, kind)) return;
    self.state_.AddError(cli::ExplainFailure(text), kind);
  });
}

void BrowserPresenter::OnRepaint(void* user, ZwHwnd) {
  // Nothing is drawn here, so many repaints between two takes cost one picture.
  static_cast<BrowserPresenter*>(user)->repainted_ = true;
}

void BrowserPresenter::OnModalShown(void* user, ZwHwnd form) {
  auto& self = *static_cast<BrowserPresenter*>(user);
  Guarded([&] { self.modal_forms_.push_back(form); });
  self.repainted_ = true;
}

void BrowserPresenter::OnModalClosed(void* user, ZwHwnd form, int32_t) {
  auto& self = *static_cast<BrowserPresenter*>(user);
  // Erased by handle, not popped from the end, so the list stays right whatever order the forms
  // close in.
  std::erase(self.modal_forms_, form);
  self.repainted_ = true;
}

void BrowserPresenter::OnPreview(void* user, void* report) {
  auto& self = *static_cast<BrowserPresenter*>(user);
  Guarded([&] {
    // The number rises before the export, so a failed report leaves a gap and its name is not used
    // again by this presenter.
    const std::string name = std::to_string(++self.reports_) + ".pdf";
    const std::filesystem::path file = self.report_folder_ / name;
    // The page is told the address only after the export succeeds, so it is not sent to a file
    // that could not be written.
    if (ZwExportReport(report, ZW_REPORT_PDF, rtl::FromUtf8(file.string()).c_str()) == ZW_OK)
      self.state_.PublishReport("/report/" + name);
  });
}

}  // namespace host::ui
