#pragma once
// The page's own controls of a run, beside the module's window: whether a run is live (the
// module shows its progress tab while one is), a stop of it (the same request as the terminal's
// Ctrl+C), the company's last runs and a run's results as CSV. Reads go through a connection of
// their own on a thread of their own, so neither the UI thread nor the page's requests wait on
// each other.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "host/run_stop.h"
#include "host/server_reader.h"
#include "host/ui/run_actions.h"
#include "platform/vcl/window_api.h"

namespace host::ui {

class RunControl final : public RunActions {
 public:
  RunControl();
  // Ends the reader's thread. Requires: no read waiting.
  ~RunControl();
  RunControl(const RunControl&) = delete;
  RunControl& operator=(const RunControl&) = delete;

  // On the UI thread, with each picture: the run's state as the page shows it
  // ({"live", "stopping", "ended"}: `ended` counts the runs that ended since the page opened,
  // so the page knows when to read the list again).
  nlohmann::json Observe(ZwHwnd window);
  // Asks the live run to stop; false when none is live. Any thread.
  bool Stop() override;
  bool live() const;

  // The company's last runs as the page lists them, or the reason they could not be read.
  // Any thread; waits for the reader.
  nlohmann::json LastRuns() override;
  // The run's results as CSV (RFC 4180, UTF-8, header); nullopt with `reason` set when the run
  // is not one of the user's. Any thread; waits for the reader.
  std::optional<std::string> ResultsCsv(int run, std::string& reason) override;

 private:
  // Runs `job` on the reader's thread and waits for it.
  void OnReader(const std::function<void()>& job);
  void ReaderLoop();

  mutable std::mutex mutex_;
  bool live_ = false;
  int ended_ = 0;
  std::unique_ptr<RunStopper> stopper_;

  // Made and used on the reader's thread only.
  std::unique_ptr<ServerReader> reader_connection_;
  std::mutex jobs_mutex_;
  std::condition_variable jobs_changed_;
  std::deque<std::function<void()>> jobs_;
  bool done_ = false;
  std::thread reader_;
};

}  // namespace host::ui
