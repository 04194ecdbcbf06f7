#include "host/ui/run_control.h"

#include <future>
#include <sstream>

#include "host/run_history_rows.h"
#include "host/run_results.h"
#include "host/server_reader.h"
#include "host/text_table.h"

namespace host::ui {
namespace {

// The tab the module shows for as long as a run is under way.
constexpr char16_t kProgressTab[] = u"TbsProgreso";
constexpr int kRunsShown = 10;

bool ProgressTabShown(ZwHwnd window) {
  ZwHwnd tab = 0;
  int32_t visible = 0;
  return window != 0 && ZwFindControl(window, kProgressTab, &tab) == ZW_OK &&
         ZwGetTabVisible(tab, &visible) == ZW_OK && visible != 0;
}

}  // namespace

RunControl::RunControl() : stopper_(std::make_unique<RunStopper>()) {}

RunControl::~RunControl() {
  {
    std::lock_guard lock(jobs_mutex_);
    done_ = true;
  }
  jobs_changed_.notify_all();
  if (reader_.joinable()) reader_.join();
}

nlohmann::json RunControl::Observe(ZwHwnd window) {
  const bool shown = ProgressTabShown(window);
  std::lock_guard lock(mutex_);
  if (live_ && !shown) {
    // The run has ended: nothing is left to stop, and the next run gets a stopper of its own.
    stopper_->RunEnded();
    stopper_ = std::make_unique<RunStopper>();
    ++ended_;
  }
  live_ = shown;
  return {{"live", live_}, {"stopping", live_ && stopper_->requested()}, {"ended", ended_}};
}

bool RunControl::Stop() {
  std::lock_guard lock(mutex_);
  if (!live_) return false;
  stopper_->Request();
  return true;
}

bool RunControl::live() const {
  std::lock_guard lock(mutex_);
  return live_;
}

void RunControl::ReaderLoop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(jobs_mutex_);
      jobs_changed_.wait(lock, [this] { return done_ || !jobs_.empty(); });
      if (done_) {
        reader_connection_.reset();
        return;
      }
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

void RunControl::OnReader(const std::function<void()>& job) {
  std::promise<void> finished;
  {
    std::lock_guard lock(jobs_mutex_);
    // Made by the first read, on a thread of the server's, so it inherits their signal mask.
    if (!reader_.joinable()) reader_ = std::thread([this] { ReaderLoop(); });
    jobs_.push_back([&] {
      job();
      finished.set_value();
    });
  }
  jobs_changed_.notify_all();
  finished.get_future().wait();
}

nlohmann::json RunControl::LastRuns() {
  nlohmann::json answer;
  OnReader([&] {
    try {
      if (!reader_connection_) reader_connection_ = std::make_unique<ServerReader>();
      std::ostringstream text;
      WriteJson(RunsTable(host::LastRuns(*reader_connection_, reader_connection_->company(), kRunsShown)),
                text);
      answer = {{"runs", nlohmann::json::parse(text.str())}};
    } catch (const std::exception& error) {
      reader_connection_.reset();
      answer = {{"error", std::string("No se pudieron leer las liquidaciones: ") + error.what()}};
    }
  });
  return answer;
}

std::optional<std::string> RunControl::ResultsCsv(int run, std::string& reason) {
  std::optional<std::string> csv;
  OnReader([&] {
    try {
      if (!reader_connection_) reader_connection_ = std::make_unique<ServerReader>();
      const auto table = RunResults(*reader_connection_, run, false, reason);
      if (!table) return;
      std::ostringstream text;
      WriteCsv(*table, text);
      csv = text.str();
    } catch (const std::exception& error) {
      reader_connection_.reset();
      reason = std::string("no se pudieron leer los resultados: ") + error.what();
    }
  });
  return csv;
}

}  // namespace host::ui
