/*
 * Links the window system's C callbacks to one object. The constructor registers static functions
 * with this as their user pointer, each callback casts that pointer back and records what it was
 * given, and the destructor unregisters them. The registered address must therefore stay valid
 * until then.
 */
#include "recording_presenter.h"

#include "platform/rtl/utf.h"
#include "platform/vcl/window_api.h"

namespace soak {

RecordingPresenter::RecordingPresenter(std::filesystem::path reportFolder)
    : folder_(std::move(reportFolder)) {
  // The folder is made before registering, so a failure here leaves no presenter installed.
  std::filesystem::create_directories(folder_);
  // Value initialisation leaves any member not set below at zero.
  ZwPresenter presenter{};
  presenter.size = sizeof presenter;
  presenter.user = this;
  presenter.message_box = &RecordingPresenter::OnMessageBox;
  presenter.show_error = &RecordingPresenter::OnShowError;
  presenter.preview_report = &RecordingPresenter::OnPreview;
  ZwSetPresenter(&presenter);
}

RecordingPresenter::~RecordingPresenter() { ZwSetPresenter(nullptr); }

// The callbacks must not unwind into the window system.
int32_t RecordingPresenter::OnMessageBox(void* user, const char16_t* text, const char16_t*, int32_t) {
  try {
    static_cast<RecordingPresenter*>(user)->boxes.push_back(rtl::ToUtf8(text));
  } catch (...) {
  }
  return 1;  // IDOK
}

void RecordingPresenter::OnShowError(void* user, const char16_t* message, const char*) {
  try {
    static_cast<RecordingPresenter*>(user)->errors.push_back(rtl::ToUtf8(message));
  } catch (...) {
  }
}

void RecordingPresenter::OnPreview(void* user, void* report) {
  auto* self = static_cast<RecordingPresenter*>(user);
  try {
    const auto pdf = rtl::FromUtf8((self->folder_ / "errores.pdf").string());
    const auto text = rtl::FromUtf8((self->folder_ / "errores.txt").string());
    // The text is exported only after the PDF succeeds, and a failure of either leaves the count
    // unchanged.
    if (ZwExportReport(report, ZW_REPORT_PDF, pdf.c_str()) == ZW_OK &&
        ZwExportReport(report, ZW_REPORT_TEXT, text.c_str()) == ZW_OK)
      ++self->reports;
  } catch (...) {
  }
}

}  // namespace soak
