#include "platform/vcl/application.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "platform/vcl/control.h"
#include "platform/vcl/default_answers.h"
#include "platform/vcl/exceptions.h"
#include "platform/vcl/message_loop.h"
#include "platform/vcl/presenter.h"

namespace vcl {

namespace {

std::string RunningProgramPath() {
  std::array<char, 4096> buffer{};
  // readlink adds no terminator, so the returned length marks the end. On failure the path, and
  // the title made from it, are empty.
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  return length > 0 ? std::string(buffer.data(), static_cast<std::size_t>(length)) : std::string();
}

rtl::String TitleFromPath(const rtl::String& path) {
  const auto slash = path.find_last_of(u'/');
  rtl::String name = slash == rtl::String::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of(u'.');
  // Only the last extension goes: "/opt/tool.v2.bin" becomes "tool.v2". A name such as ".tool" is
  // kept whole, or the title would be empty.
  if (dot != rtl::String::npos && dot > 0) name.resize(dot);
  return name;
}

}  // namespace

TApplication::TApplication()
    : rtl::TComponent(nullptr),
      loop_(std::make_unique<MessageLoop>()),
      mainThreadId_(std::this_thread::get_id()) {
  // The handle table must outlive the forms this object frees when the process ends.
  handles::initialize();
  exeName_ = rtl::FromUtf8(RunningProgramPath());
  title_ = TitleFromPath(exeName_);
}

TApplication::~TApplication() {
  // The owned forms still need the loop and the presenter while they go.
  DestroyComponents();
}

void TApplication::RequireMainThread(const char* operation) const {
  if (!OnMainThread()) {
    throw EInvalidOperation(rtl::FromUtf8(operation) + u" requires the UI thread");
  }
}

void TApplication::ProcessMessages() {
  RequireMainThread("ProcessMessages");
  MessageLoop::Handlers handlers;
  handlers.repaint = [this](HWND handle) {
    // The handle is looked up at repaint time; if it no longer leads to a control, the repaint is
    // dropped.
    TControl* control = FindControl(handle);
    if (control != nullptr && presenter_ != nullptr) presenter_->Repaint(*control);
  };
  handlers.error = [this](std::exception_ptr error) { HandleException(error); };
  loop_->processPending(handlers);
}

void TApplication::Post(std::function<void()> work) { loop_->post(std::move(work)); }

void TApplication::Wake() { loop_->wake(); }

bool TApplication::WaitForWork(std::chrono::steady_clock::time_point deadline) {
  RequireMainThread("WaitForWork");
  if (!loop_->waitForPending(deadline)) return false;
  ProcessMessages();
  // OnIdle runs once per wake-up, after the pending work. An error from it is reported and the
  // call still returns true.
  if (OnIdle) {
    try {
      OnIdle(this);
    } catch (...) {
      HandleException(std::current_exception());
    }
  }
  return true;
}

bool TApplication::WaitForWork(std::chrono::milliseconds timeout) {
  return WaitForWork(std::chrono::steady_clock::now() + timeout);
}

bool TApplication::WaitForWork(const std::function<bool()>& done,
                               std::chrono::steady_clock::time_point deadline) {
  // Pending work runs first because it may already satisfy done. The deadline is absolute, so
  // repeated waits share one limit, and done is asked a last time when a wait fails. A condition
  // changed on another thread needs a Post or Wake to be noticed promptly.
  ProcessMessages();
  while (!done()) {
    if (!WaitForWork(deadline)) return done();
  }
  return true;
}

void TApplication::HandleException(const std::exception& error) noexcept {
  // EAbort ends an operation silently: neither OnException nor the presenter hears of it.
  if (dynamic_cast<const rtl::EAbort*>(&error) != nullptr) return;
  if (OnException) {
    try {
      OnException(this, error);
      return;
    } catch (...) {
      // A failing handler must not hide the original error: show it the standard way.
    }
  }
  ShowException(error);
}

void TApplication::HandleException(std::exception_ptr error) noexcept {
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    HandleException(e);
  } catch (...) {
    HandleException(rtl::Exception(u"Unknown exception"));
  }
}

void TApplication::ShowException(const std::exception& error) noexcept {
  const auto* platformError = dynamic_cast<const rtl::Exception*>(&error);
  try {
    const rtl::String message =
        platformError != nullptr ? platformError->Message() : rtl::FromUtf8(error.what());
    const char* className = platformError != nullptr ? platformError->ClassName() : "Exception";
    if (presenter_ != nullptr) {
      presenter_->ShowError(message, className);
      return;
    }
  } catch (...) {
    // The presenter failed: fall back to stderr below.
  }
  std::fprintf(stderr, "%s: %s\n", rtl::ToUtf8(title_).c_str(), error.what());
}

void TApplication::Terminate() {
  // The flag is set before the wake, so a waiter woken by it finds the request.
  terminated_.store(true);
  loop_->wake();
}

int TApplication::MessageBox(const rtl::String& text, const rtl::String& caption, int flags) {
  RequireMainThread("MessageBox");
  if (presenter_ != nullptr) return presenter_->MessageBox(text, caption, flags);
  std::fprintf(stderr, "[%s] %s\n", rtl::ToUtf8(caption).c_str(), rtl::ToUtf8(text).c_str());
  // With no presenter to ask, the answer is derived from flags and the caller goes on without
  // blocking.
  return defaults::messageBoxAnswer(flags);
}

void TApplication::PreviewReport(void* report) {
  if (presenter_ != nullptr) presenter_->PreviewReport(report);
}

TApplication* Application() {
  // Built on the first call, whose thread is recorded in mainThreadId_, so that call must come
  // from the UI thread.
  static TApplication application;
  return &application;
}

}  // namespace vcl
