/*
 * Notes what the module shows and answers it without a user. The constructor registers three
 * static callbacks with the object itself as their user pointer; each gets the object back from
 * that pointer, then notes the message or calls the hook set for it.
 */
#include "host/console_presenter.h"

#include <exception>
#include <iostream>

#include "platform/rtl/utf.h"
#include "platform/vcl/message_box_flags.h"

namespace host {
namespace {

// The first button of the box's set, which is also its default.
int32_t FirstButton(int32_t flags) {
  switch (flags & vcl::MB_TYPEMASK) {
    case vcl::MB_ABORTRETRYIGNORE:
      return vcl::IDABORT;
    case vcl::MB_YESNOCANCEL:
    case vcl::MB_YESNO:
      return vcl::IDYES;
    case vcl::MB_RETRYCANCEL:
      return vcl::IDRETRY;
    default:
      return vcl::IDOK;
  }
}

}  // namespace

// Icons are values in a bit field, not single flags: in the Win32 numbering a warning (0x30)
// contains the error bit (0x10), so only the masked comparison tells them apart.
bool ShownBox::is_error() const { return (flags & vcl::MB_ICONMASK) == vcl::MB_ICONERROR; }

std::string Readable(const char16_t* text) {
  std::string out = rtl::ToUtf8(text);
  // Pairs go first: "a\r\nb\rc" becomes "a\nb\rc" here and "a\nb\nc" below. The other order would
  // turn a pair into two line breaks.
  std::string::size_type at = 0;
  while ((at = out.find("\r\n", at)) != std::string::npos) out.erase(at, 1);
  for (char& c : out)
    if (c == '\r') c = '\n';
  return out;
}

ConsolePresenter::ConsolePresenter() {
  ZwPresenter presenter{};
  presenter.size = sizeof presenter;
  presenter.user = this;
  presenter.message_box = &ConsolePresenter::OnMessageBox;
  presenter.show_error = &ConsolePresenter::OnShowError;
  presenter.preview_report = &ConsolePresenter::OnPreview;
  ZwSetPresenter(&presenter);
}

ConsolePresenter::~ConsolePresenter() { ZwSetPresenter(nullptr); }

// The callbacks run inside the module's handlers: nothing may unwind through the C boundary.
int32_t ConsolePresenter::OnMessageBox(void* user, const char16_t* text, const char16_t* caption,
                                       int32_t flags) {
  auto& self = *static_cast<ConsolePresenter*>(user);
  try {
    // Stored before the hook runs, and the hook gets the stored element, so it can find the box in
    // `boxes` by its address.
    self.boxes.push_back({Readable(text), Readable(caption), flags});
    if (self.on_box) self.on_box(self.boxes.back());
  } catch (const std::exception& error) {
    std::cerr << "insignias: " << error.what() << '\n';
  }
  return FirstButton(flags);
}

void ConsolePresenter::OnShowError(void* user, const char16_t* message, const char*) {
  try {
    static_cast<ConsolePresenter*>(user)->errors.push_back(Readable(message));
  } catch (const std::exception& error) {
    std::cerr << "insignias: " << error.what() << '\n';
  }
}

void ConsolePresenter::OnPreview(void* user, void* report) {
  auto& self = *static_cast<ConsolePresenter*>(user);
  try {
    if (self.on_preview) self.on_preview(report);
  } catch (const std::exception& error) {
    // Noted as an error, not just printed, so a caller that checks `errors` afterwards learns that
    // the preview failed.
    self.errors.push_back(error.what());
  }
}

}  // namespace host
