#pragma once
// The application object: owner of the forms and data modules, title and tag of the host,
// and the UI thread's message loop (posted work, timers, repaint notices) with the blocking
// wait the module's "until the thread has finished" loops use.
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "platform/api.h"
#include "platform/rtl/component.h"
#include "platform/vcl/events.h"
#include "platform/vcl/message_box_flags.h"

namespace vcl {

class MessageLoop;
class Presenter;

class PLATFORM_API TApplication : public rtl::TComponent {
 public:
  // Built by Application(); the thread that builds it becomes the UI thread.
  TApplication();
  ~TApplication() override;
  const char* ClassName() const noexcept override { return "TApplication"; }

  const rtl::String& Title() const { return title_; }
  void SetTitle(const rtl::String& title) { title_ = title; }
  // Full path of the running program.
  const rtl::String& ExeName() const { return exeName_; }
  std::thread::id MainThreadId() const { return mainThreadId_; }
  bool OnMainThread() const { return std::this_thread::get_id() == mainThreadId_; }

  // Runs everything pending (posted work, due timers, repaint notices) and returns when
  // nothing is left; handlers run re-entrantly inside it. An exception of a handler goes to
  // HandleException. Goes idle never. requires: the UI thread (EInvalidOperation otherwise).
  void ProcessMessages();

  // Queues work for the UI thread and wakes it. Any thread.
  void Post(std::function<void()> work);
  // Wakes the UI thread's wait (or makes its next wait return at once). Any thread; a worker
  // calls it when it finishes.
  void Wake();

  // Blocks, without using the processor, until work is posted, a timer falls due, a repaint
  // is pending or Wake() is called, or until deadline; then runs what is pending and calls
  // OnIdle. Returns false when the deadline passed with nothing to do. requires: UI thread.
  bool WaitForWork(std::chrono::steady_clock::time_point deadline);
  bool WaitForWork(std::chrono::milliseconds timeout);
  // Runs the loop until done() is true (checked after each round; whoever makes it true must
  // also Post or Wake) or until deadline; returns done(). requires: UI thread.
  bool WaitForWork(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline =
                                                          std::chrono::steady_clock::time_point::max());

  // The standard error display: silent for EAbort; OnException when assigned; otherwise the
  // presenter's ShowError, or stderr without a presenter. Never throws.
  void HandleException(const std::exception& error) noexcept;
  // The same for an exception caught as a pointer (catch (...)).
  void HandleException(std::exception_ptr error) noexcept;

  void Terminate();
  bool Terminated() const { return terminated_.load(); }

  // Through the presenter; without one, answers the default button and writes the text to
  // stderr. Returns IDOK, IDYES ... requires: UI thread.
  int MessageBox(const rtl::String& text, const rtl::String& caption, int flags = MB_OK);
  // Hands a report to the presenter's preview; without one, nothing happens.
  void PreviewReport(void* report);

  // The host's presenter; not owned, it must stay valid until replaced. nullptr removes it.
  void SetPresenter(Presenter* presenter) { presenter_ = presenter; }
  Presenter* CurrentPresenter() const { return presenter_; }

  // Creates a form or data module owned by the application and stores it in reference.
  template <class T>
  void CreateForm(T*& reference) {
    reference = rtl::Create<T>(this);
  }

  // Called by WaitForWork after it handled what woke it.
  TNotifyEvent OnIdle;
  // Takes the place of the standard error display when assigned.
  std::function<void(rtl::TObject* Sender, const std::exception& E)> OnException;

  // Below the surface: the loop itself, for timers and repaint notices.
  MessageLoop& Loop() { return *loop_; }

 private:
  void RequireMainThread(const char* operation) const;
  void ShowException(const std::exception& error) noexcept;

  std::unique_ptr<MessageLoop> loop_;
  rtl::String title_;
  rtl::String exeName_;
  std::thread::id mainThreadId_;
  std::atomic<bool> terminated_{false};
  Presenter* presenter_ = nullptr;
};

// The one application object, shared by the host and every module.
PLATFORM_API TApplication* Application();

}  // namespace vcl
