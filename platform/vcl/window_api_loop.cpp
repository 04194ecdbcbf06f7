// The window API's presenter and message-loop functions.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/rtl/utf.h"
#include "platform/vcl/default_answers.h"
#include "platform/vcl/form.h"
#include "platform/vcl/message_loop.h"
#include "platform/vcl/presenter.h"
#include "platform/vcl/window_api.h"
#include "platform/vcl/window_api_guard.h"

using namespace vcl;
using namespace vcl::window_api;

namespace {

// A presenter made of a host's C callbacks.
class CallbackPresenter final : public Presenter {
 public:
  // Copies the struct, so the host's own ZwPresenter may go once it is installed; what its user
  // pointer refers to is not copied and must live as long as callbacks can come.
  explicit CallbackPresenter(const ZwPresenter& callbacks) : callbacks_(callbacks) {}

  int MessageBox(const rtl::String& text, const rtl::String& caption, int flags) override {
    // A host may leave callbacks null: the answer then comes from flags alone and nobody is asked.
    if (callbacks_.message_box == nullptr) return defaults::messageBoxAnswer(flags);
    return callbacks_.message_box(callbacks_.user, text.c_str(), caption.c_str(), flags);
  }

  TModalResult MessageDlg(const rtl::String& message, const rtl::String& caption, TMsgDlgType type,
                          TMsgDlgButtons buttons, int helpContext) override {
    if (callbacks_.message_dlg == nullptr) return defaults::dialogAnswer(buttons);
    // The text pointers belong to message and caption, so a host that wants the text after its
    // callback returns must copy it.
    return callbacks_.message_dlg(callbacks_.user, message.c_str(), caption.c_str(),
                                  static_cast<int32_t>(type), buttons.Bits(), helpContext);
  }

  void ShowError(const rtl::String& message, const char* className) override {
    if (callbacks_.show_error == nullptr) {
      std::fprintf(stderr, "%s: %s\n", className, rtl::ToUtf8(message).c_str());
      return;
    }
    callbacks_.show_error(callbacks_.user, message.c_str(), className);
  }

  void Repaint(TControl& control) override {
    if (callbacks_.repaint != nullptr) callbacks_.repaint(callbacks_.user, control.Handle());
  }

  void ModalShown(TForm& form) override {
    // A host that cannot answer a modal form must not leave it waiting for ever.
    if (callbacks_.modal_shown == nullptr) {
      form.SetModalResult(mrCancel);
      return;
    }
    callbacks_.modal_shown(callbacks_.user, form.Handle());
  }

  void ModalClosed(TForm& form, TModalResult result) override {
    if (callbacks_.modal_closed != nullptr) callbacks_.modal_closed(callbacks_.user, form.Handle(), result);
  }

  void PreviewReport(void* report) override {
    if (callbacks_.preview_report != nullptr) callbacks_.preview_report(callbacks_.user, report);
  }

 private:
  ZwPresenter callbacks_;
};

// Keeps the installed callback presenter; takes it out of the application before it goes at
// process end, so that forms freed later never reach a dead presenter.
struct InstalledPresenter {
  std::unique_ptr<CallbackPresenter> presenter;
  ~InstalledPresenter() {
    // Another presenter may have been set since; only our own is withdrawn.
    if (presenter && Application()->CurrentPresenter() == presenter.get())
      Application()->SetPresenter(nullptr);
  }
};

InstalledPresenter& installed() {
  Application();  // built first, so that it outlives the holder
  static InstalledPresenter holder;
  return holder;
}

// Smallest struct size accepted: up to the end of preview_report, the last callback a host has to
// make room for. The callback itself may still be null.
constexpr std::size_t kPresenterSize = offsetof(ZwPresenter, preview_report) + sizeof(void*);

}  // namespace

extern "C" {

int32_t ZwSetPresenter(const ZwPresenter* presenter) {
  return guarded(Thread::ui, [&]() -> int32_t {
    InstalledPresenter& holder = installed();
    if (presenter == nullptr) {
      // The application lets go before reset() frees the object, and a presenter set by someone
      // else stays in place.
      if (Application()->CurrentPresenter() == holder.presenter.get()) Application()->SetPresenter(nullptr);
      holder.presenter.reset();
      return ZW_OK;
    }
    if (presenter->size < kPresenterSize) return ZW_E_BAD_ARGUMENT;
    // Starts zeroed, so a host's shorter struct leaves later members null; a longer one is cut to
    // the members known here.
    ZwPresenter copy{};
    std::memcpy(&copy, presenter, std::min<std::size_t>(presenter->size, sizeof(ZwPresenter)));
    auto replacement = std::make_unique<CallbackPresenter>(copy);
    // Order matters: the application moves to the new presenter first, then the assignment below
    // frees the old one, so it is not left holding a freed pointer.
    Application()->SetPresenter(replacement.get());
    holder.presenter = std::move(replacement);
    return ZW_OK;
  });
}

int32_t ZwPost(ZwWork work, void* user) {
  return guarded(Thread::any, [&]() -> int32_t {
    if (work == nullptr) return ZW_E_BAD_ARGUMENT;
    // Both pointers are captured by value, so the job does not lean on this call's frame; whatever
    // user refers to must stay valid until work has run.
    Application()->Post([work, user] { work(user); });
    return ZW_OK;
  });
}

int32_t ZwWake(void) {
  return guarded(Thread::any, []() -> int32_t {
    Application()->Wake();
    return ZW_OK;
  });
}

int32_t ZwAddTimer(uint32_t interval_ms, ZwWork tick, void* user, uint64_t* id) {
  return guarded(Thread::ui, [&]() -> int32_t {
    if (tick == nullptr) return ZW_E_BAD_ARGUMENT;
    // Throws where its neighbours return; guarded() gives the caller the same ZW_E_BAD_ARGUMENT
    // either way.
    requireArgument(id);
    if (interval_ms == 0) return ZW_E_BAD_ARGUMENT;
    *id =
        Application()->Loop().addTimer(std::chrono::milliseconds(interval_ms), [tick, user] { tick(user); });
    return ZW_OK;
  });
}

int32_t ZwRemoveTimer(uint64_t id) {
  return guarded(Thread::ui, [&]() -> int32_t {
    Application()->Loop().removeTimer(id);
    return ZW_OK;
  });
}

int32_t ZwSetIdleCallback(ZwWork idle, void* user) {
  return guarded(Thread::ui, [&]() -> int32_t {
    if (idle == nullptr) {
      Application()->OnIdle = nullptr;
    } else {
      Application()->OnIdle = [idle, user](rtl::TObject*) { idle(user); };
    }
    return ZW_OK;
  });
}

int32_t ZwProcessMessages(void) {
  return guarded(Thread::ui, []() -> int32_t {
    Application()->ProcessMessages();
    return ZW_OK;
  });
}

int32_t ZwWaitForWork(int32_t timeout_ms, int32_t* woke) {
  return guarded(Thread::ui, [&]() -> int32_t {
    // Negative means no time limit, as time_point::max() is never reached; 0 gives a deadline that
    // has already arrived; 250 gives now plus 250 ms.
    const auto deadline = timeout_ms < 0
                              ? std::chrono::steady_clock::time_point::max()
                              : std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    const bool wasWoken = Application()->WaitForWork(deadline);
    if (woke != nullptr) *woke = wasWoken ? 1 : 0;
    return ZW_OK;
  });
}

int32_t ZwTerminated(int32_t* terminated) {
  // Open to any thread, so a worker can poll it to learn when to stop.
  return guarded(Thread::any, [&]() -> int32_t {
    requireArgument(terminated);
    *terminated = Application()->Terminated() ? 1 : 0;
    return ZW_OK;
  });
}

}  // extern "C"
