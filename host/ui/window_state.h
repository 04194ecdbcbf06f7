#pragma once
// What the page shows, shared between the UI thread (which writes it) and the server's threads
// (which read it and bring the user's answers): the window's latest picture with a version
// that grows with every change, the run the host follows, the open message box, the errors
// shown and the last report.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace host::ui {

class WindowState {
 public:
  // A new picture of the window (and of its modal forms); the version grows only when it
  // differs from the last one.
  void PublishWindow(nlohmann::json window);
  // The run the host follows, drawn beside the window (null: none seen yet). Any thread.
  void PublishProgress(nlohmann::json progress);
  // One more message of the standard error display.
  void AddError(const std::string& message, const std::string& class_name);
  // The last message of the standard error display, empty when none came.
  std::string LastError() const;
  // The error report, served at `url`.
  void PublishReport(const std::string& url);

  // Shows a box (its text, caption, icon and buttons) and blocks until the page answers it or
  // the program closes; nullopt when it closed first. Called on the UI thread, one box at a time.
  std::optional<int> AskBox(nlohmann::json box);
  // The page's answer to box `id`; false when that box is not the open one (already answered).
  bool Answer(std::uint64_t id, int result);

  // Waits (without spinning) until the version is above `since`, `limit` passes or the program
  // closes, then returns the state as the page reads it, with its version.
  std::string WaitNewer(std::uint64_t since, std::chrono::milliseconds limit);

  // Ends every wait; open and later boxes are answered with nothing.
  void Close();
  bool Closing() const;
  // Blocks until Close.
  void WaitClosed();

 private:
  // Requires: mutex_ held.
  void Changed();
  std::string ComposeLocked() const;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t version_ = 1;
  nlohmann::json window_;
  nlohmann::json progress_;
  nlohmann::json box_;  // null when none
  std::uint64_t next_box_ = 1;
  std::optional<int> answer_;
  nlohmann::json errors_ = nlohmann::json::array();
  std::uint64_t next_error_ = 1;
  nlohmann::json report_;
  std::uint64_t next_report_ = 1;
  bool closing_ = false;
};

}  // namespace host::ui
