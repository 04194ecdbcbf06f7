#include "host/ui/ui_program.h"

#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "host/command_failure.h"
#include "host/module_library.h"
#include "host/program_paths.h"
#include "host/run_follower.h"
#include "host/session_settings.h"
#include "host/ui/access_token.h"
#include "host/ui/browser_presenter.h"
#include "host/ui/date_typing.h"
#include "host/ui/run_control.h"
#include "host/ui/run_panel.h"
#include "host/ui/user_actions.h"
#include "host/ui/web_server.h"
#include "host/ui/window_picture.h"
#include "host/ui/window_state.h"

namespace host::ui {
namespace {

namespace fs = std::filesystem;

// Changes that come without a repaint notice (a timer of the module) still reach the page.
constexpr uint32_t kPictureEveryMs = 250;

// A folder only the user can enter (mkdtemp makes it 0700), removed with what it holds.
class PrivateFolder {
 public:
  PrivateFolder() {
    std::string pattern = (fs::temp_directory_path() / "insignias-ui-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no se pudo crear una carpeta temporal");
    path_ = pattern;
  }
  ~PrivateFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// SIGINT and SIGTERM taken by a thread of their own (blocked in every other thread, which
// inherit the mask), so that the handler may lock and wake like any code. During a run the
// first asks it to stop and the program ends after it; a second leaves at once.
class StopSignals {
 public:
  StopSignals(WindowState& state, RunControl& runs) {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set_, &previous_);
    thread_ = std::thread([this, &state, &runs] {
      for (int seen = 1;; ++seen) {
        int signal = 0;
        if (sigwait(&set_, &signal) != 0 || done_) return;
        if (seen > 1 && runs.live()) LeaveAtOnce();
        if (runs.Stop()) WriteLine(kStopping);
        state.Close();
        ZwWake();
      }
    });
  }
  static constexpr char kStopping[] =
      "Deteniendo la liquidación después del empleado en curso... Ctrl+C otra vez para salir sin esperar";

  static void WriteLine(const char* text) {
    (void)!write(STDOUT_FILENO, text, std::strlen(text));
    (void)!write(STDOUT_FILENO, "\n", 1);
  }
  [[noreturn]] static void LeaveAtOnce() {
    static constexpr char kLeaving[] = "insignias: salida sin esperar el fin de la liquidación\n";
    (void)!write(STDERR_FILENO, kLeaving, sizeof kLeaving - 1);
    std::_Exit(kLeftAtOnce);
  }

  ~StopSignals() {
    done_ = true;
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  sigset_t set_{};
  sigset_t previous_{};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

struct CloseOnExit {
  WindowState& state;
  ~CloseOnExit() { state.Close(); }
};

class UiProgram {
 public:
  UiProgram(const Settings& settings, std::ostream& out)
      : settings_(settings),
        out_(out),
        actions_([this] { Publish(); }),
        presenter_(state_, reports_.path(), [this] { Publish(); }) {}

  void Run(const std::string& password, int port) {
    ModuleLibrary module(settings_.module.empty() ? FindShippedFile("libCInsCalc.so").string()
                                                  : settings_.module);
    window_ = module.Load(SessionFor(settings_, password));
    if (window_ == 0) {
      const std::string reason = state_.LastError();
      throw std::runtime_error(reason.empty() ? "el módulo no se pudo cargar" : reason);
    }
    Publish();
    // A date typed key by key is not an error until it can no longer become one.
    presenter_.SetErrorFilter([this](const std::string& message, const std::string& class_name) {
      return actions_.Typing() && HoldWhileTyping(message, class_name);
    });
    // Its own reads of the run, on its own thread: the panel moves while the UI thread works or
    // waits for a box, and the module's "Actualizar" is never pressed for it.
    RunFollower follower([this](const RunReading& reading) {
      state_.PublishProgress(panel_.Describe(reading, RunFollower::Clock::now()));
    });

    WebServer server(token_, state_, actions_, presenter_, runs_, [this] {
      state_.Close();
      ZwWake();
    });
    // Whatever ends this scope, the page's waits end first, so that the server stops at once.
    const CloseOnExit close_on_exit{state_};
    const int bound = server.Start(port);
    out_ << "Abra http://127.0.0.1:" << bound << "/?token=" << token_.text() << std::endl;

    uint64_t timer = 0;
    ZwAddTimer(
        kPictureEveryMs, [](void* self) { static_cast<UiProgram*>(self)->Publish(); }, this, &timer);
    ZwSetIdleCallback(
        [](void* self) {
          auto& program = *static_cast<UiProgram*>(self);
          if (program.presenter_.TakeRepaint()) program.Publish();
        },
        this);
    while (!state_.Closing()) ZwWaitForWork(-1, nullptr);
    ZwSetIdleCallback(nullptr, nullptr);
    ZwRemoveTimer(timer);
    window_ = 0;
    // The server stops first (no new actions), then the module unloads with the presenter
    // still installed.
  }

  WindowState& state() { return state_; }
  RunControl& runs() { return runs_; }

 private:
  // Requires: the UI thread.
  void Publish() {
    if (window_ == 0) return;
    nlohmann::json modals = nlohmann::json::array();
    for (ZwHwnd form : presenter_.modal_forms()) modals.push_back(PictureOf(form));
    state_.PublishWindow(
        {{"form", PictureOf(window_)}, {"modals", std::move(modals)}, {"run", runs_.Observe(window_)}});
  }

  const Settings& settings_;
  std::ostream& out_;
  AccessToken token_;
  WindowState state_;
  PrivateFolder reports_;
  RunPanel panel_;  // the follower's thread only
  ActionQueue actions_;
  BrowserPresenter presenter_;
  RunControl runs_;
  ZwHwnd window_ = 0;
};

}  // namespace

ExitStatus RunUi(const Settings& settings, const std::string& password, int port, std::ostream& out,
                 std::ostream& err) {
  return EndingOnFailure(out, err, [&] {
    UiProgram program(settings, out);
    StopSignals signals(program.state(), program.runs());
    program.Run(password, port);
    return kSuccess;
  });
}

}  // namespace host::ui
