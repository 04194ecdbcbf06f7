#include "host/liquidation_run.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "framework/Ugnproce.h"
#include "host/command_failure.h"
#include "host/console_presenter.h"
#include "host/form_window.h"
#include "host/module_library.h"
#include "host/program_paths.h"
#include "host/progress_view.h"
#include "host/report_files.h"
#include "host/run_follower.h"
#include "host/run_history_rows.h"
#include "host/run_stop.h"
#include "host/run_stop_signals.h"
#include "host/server_reader.h"
#include "host/session_settings.h"
#include "host/text_table.h"
#include "platform/rtl/utf.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kClosingCaption[] = "Liquidación Insignias";
constexpr uint32_t kDrawEveryMs = 250;
constexpr char kStopping[] =
    "Deteniendo la liquidación después del empleado en curso... Ctrl+C otra vez para salir sin esperar";
constexpr char kLeaving[] = "\ninsignias: salida sin esperar el fin de la liquidación\n";

// "Registros procesados: X de Y" of a closing message: true when X < Y.
bool EndedBeforeTheLast(const std::string& closing) {
  static constexpr std::string_view kCount = "Registros procesados: ";
  const auto at = closing.find(kCount);
  if (at == std::string::npos) return false;
  int processed = 0, total = 0;
  if (std::sscanf(closing.c_str() + at + kCount.size(), "%d de %d", &processed, &total) != 2) return false;
  return processed < total;
}

struct StopFollowing {
  std::optional<RunFollower>& follower;
  ~StopFollowing() { follower.reset(); }
};

// A step the module refused; its own message is the reason.
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Run {
 public:
  Run(const Settings& settings, std::ostream& out) : settings_(settings), out_(out) {}

  ExitStatus Execute(const std::string& password) {
    // Before anything is liquidated: a folder that cannot take the report would only show
    // once the results are in.
    report_folder_ = PrepareReportFolder(settings_.output);
    // Before the module makes its threads, so they leave the two signals to the watcher.
    InterruptWatcher interrupts([this] { OnFirstInterrupt(); }, [] { LeaveAtOnce(); });
    ModuleLibrary module(settings_.module.empty() ? FindShippedFile("libCInsCalc.so").string()
                                                  : settings_.module);
    // The follower reads the session the module keeps: it ends before the module unloads.
    const StopFollowing stop_following{follower_};
    presenter_.on_box = [this](const ShownBox& box) { OnBox(box); };
    presenter_.on_preview = [this](void* report) { ExportReport(report); };

    const ZwHwnd window = module.Load(SessionFor(settings_, password));
    if (window == 0) throw Refused(Reason("el módulo no se pudo cargar"));
    // The host follows the run itself; the module's "Actualizar" stays the operator's.
    follower_.emplace(nullptr);
    FormWindow form(window);
    ZwSetBounds(window, 0, 0, 800, 600);

    Step(form.SetText(u"edtFecInic", settings_.date.empty() ? form.Text(u"edtFecInic") : settings_.date),
         "la fecha de proceso");
    Step(form.Leave(u"edtFecInic"), "la fecha de proceso");
    if (settings_.period) ChoosePeriod(form, *settings_.period);
    // The query-by-example button checks each criterion against its field's type when it runs.
    for (const std::string& criterion : settings_.criteria)
      Step(form.Command(u"ZSDBQbe1", u"AddCriterion", criterion), "el criterio " + criterion);
    Step(form.Click(u"ZSDBQbe1"), "la consulta de empleados");
    out_ << "Fecha de proceso: " << form.Text(u"edtFecInic") << '\n';
    out_ << "Empleados: " << form.Text(u"LblNroReg") << '\n' << std::flush;

    StartAndWatch(form);
    const ShownBox* closing = ClosingBox();
    if (closing == nullptr) throw Refused(Reason("la liquidación terminó sin mensaje de cierre"));
    if (closing->is_error()) {
      Step(form.Click(u"BitBtnErrores"), "el informe de errores");
      if (report_files_.empty()) throw Refused(Reason("el informe de errores no se generó"));
      for (const auto& file : report_files_) out_ << "Informe de errores: " << file.string() << '\n';
    }
    PrintTotals();
    out_ << std::flush;
    if (!closing->is_error()) return kSuccess;
    return stopper_.taken() && EndedBeforeTheLast(closing->text) ? kStopped : kEndedWithErrors;
  }

  const std::vector<fs::path>& report_files() const { return report_files_; }

 private:
  void ChoosePeriod(const FormWindow& form, int period) {
    // Clicked only when unchecked, since a click on a checked box would clear it. The state is
    // read again because the module may not accept the change.
    if (!form.Checked(u"ChkEvalDes")) Step(form.Click(u"ChkEvalDes"), "la opción de evaluación");
    if (!form.Checked(u"ChkEvalDes")) throw Refused(Reason("la opción de evaluación no se pudo activar"));
    const int32_t count = form.ItemCount(u"CmbSemestre");
    // Periods count from 1 and list entries from 0: with 4 entries, period 4 selects index 3 and
    // period 5 is refused.
    if (period > count)
      throw Refused("el periodo de evaluación " + std::to_string(period) + " no existe; hay " +
                    std::to_string(count));
    Step(form.SetItemIndex(u"CmbSemestre", period - 1), "el periodo de evaluación");
  }

  // A refused or failed step ends the run with the module's own message.
  void Step(int32_t status, const std::string& what) {
    // A status of ZW_OK is not enough: the presenter's lists are never emptied, so an error noted
    // at an earlier moment also stops the run here.
    if (status != ZW_OK || !presenter_.errors.empty() || RefusalBox() != nullptr)
      throw Refused(Reason(what + " no fue aceptada (" + std::to_string(status) + ")"));
  }

  // What the module said last (its error box or error display), else the fallback.
  std::string Reason(const std::string& fallback) const {
    // The error display comes before the boxes: its latest message wins, then the first refusal
    // box, then the fallback.
    if (!presenter_.errors.empty()) return presenter_.errors.back();
    if (const ShownBox* box = RefusalBox()) return box->text;
    return fallback;
  }

  // An error box that is not the closing one. The closing box may carry the error icon as well,
  // but it reports a finished process, so it must not make Step fail.
  const ShownBox* RefusalBox() const {
    for (const ShownBox& box : presenter_.boxes)
      if (box.is_error() && &box != ClosingBox()) return &box;
    return nullptr;
  }

  const ShownBox* ClosingBox() const {
    for (const ShownBox& box : presenter_.boxes)
      if (box.caption == kClosingCaption && box.text.find("Proceso Terminado") != std::string::npos)
        return &box;
    return nullptr;
  }

  void OnBox(const ShownBox& box) {
    if (watching_) view_.Finish();
    // A refusal is the reason of the failure, written once, to the error stream.
    if (box.is_error() && ClosingBox() != &box) return;
    out_ << box.text << '\n' << std::flush;
    // The information box comes once the worker runs.
    if (box.caption == kClosingCaption && !box.is_error() && ClosingBox() == nullptr && !watching_) {
      watching_ = true;
      watch_start_ = Clock::now();
    }
  }

  // The last line: the run's totals as the server recorded them. A failure to read them is said
  // and does not change how the run ended.
  void PrintTotals() {
    try {
      ServerReader server;
      const auto run = LastRunOfSession(server, server.company(), framework::gInSessionID);
      if (!run) return;
      out_ << "Totales de la liquidación " << run->id << ": procesados " << run->processed << " de "
           << run->listed << ", liquidados " << run->liquidated << ", errores " << run->errors << ", puntos "
           << Decimal(run->points, 2, true);
      if (run->continues)
        out_ << " (continúa la liquidación detenida " << *run->continues
             << ": cuenta solo los empleados que quedaban por liquidar)";
      out_ << '\n';
    } catch (const std::exception& error) {
      out_ << "No se pudieron leer los totales de la liquidación: " << error.what() << '\n';
    }
  }

  // On the watcher's thread. Before the run starts, or once it has ended, there is nothing to
  // wait for.
  void OnFirstInterrupt() {
    if (!started_.load() || ended_.load()) LeaveAtOnce();
    stopper_.Request();
    if (ZwPost([](void* self) { static_cast<Run*>(self)->SayStopping(); }, this) != ZW_OK) {
      std::fputs(kStopping, stderr);
      std::fputc('\n', stderr);
    }
  }

  void SayStopping() {
    view_.Finish();
    out_ << kStopping << '\n' << std::flush;
  }

  [[noreturn]] static void LeaveAtOnce() {
    (void)!write(STDERR_FILENO, kLeaving, sizeof kLeaving - 1);
    std::_Exit(kLeftAtOnce);
  }

  void StartAndWatch(const FormWindow& form) {
    uint64_t timer = 0;
    ZwAddTimer(
        kDrawEveryMs, [](void* self) { static_cast<Run*>(self)->Tick(); }, this, &timer);
    started_ = true;
    const int32_t status = form.Click(u"BitBtnAcepta");
    ended_ = true;
    stopper_.RunEnded();
    ZwRemoveTimer(timer);
    watching_ = false;
    view_.Finish();
    Step(status, "la liquidación");
  }

  // Draws what the follower read last; never waits for the server.
  void Tick() {
    if (!watching_) return;
    if (const auto reading = follower_->Latest()) view_.Show(*reading, watch_start_);
  }

  void ExportReport(void* report) {
    const auto files = ClaimReportFiles(report_folder_, settings_.company, {".pdf", ".txt"});
    const int32_t formats[] = {ZW_REPORT_PDF, ZW_REPORT_TEXT};
    for (size_t i = 0; i < files.size(); ++i) {
      if (ZwExportReport(report, formats[i], rtl::FromUtf8(files[i].string()).c_str()) == ZW_OK)
        report_files_.push_back(files[i]);
      else
        fs::remove(files[i]);
    }
  }

  const Settings& settings_;
  std::ostream& out_;
  ConsolePresenter presenter_;
  ProgressView view_{out_, isatty(STDOUT_FILENO) == 1 ? std::function<int()>(TerminalColumns) : nullptr};
  std::optional<RunFollower> follower_;
  bool watching_ = false;
  Clock::time_point watch_start_{};
  fs::path report_folder_;
  std::vector<fs::path> report_files_;
  std::atomic<bool> started_{false};
  std::atomic<bool> ended_{false};
  RunStopper stopper_;
};

}  // namespace

ExitStatus RunLiquidation(const Settings& settings, const std::string& password, std::ostream& out,
                          std::ostream& err, std::vector<fs::path>* reports) {
  return EndingOnFailure(out, err, [&] {
    Run run(settings, out);
    const ExitStatus status = run.Execute(password);
    if (reports) *reports = run.report_files();
    return status;
  });
}

}  // namespace host
