#include "host/ui/window_state.h"

namespace host::ui {
namespace {

// The page shows the latest errors; older ones are of no use to it.
constexpr std::size_t kErrorsKept = 5;

}  // namespace

void WindowState::Changed() {
  ++version_;
  changed_.notify_all();
}

void WindowState::PublishWindow(nlohmann::json window) {
  std::lock_guard lock(mutex_);
  // An equal picture leaves the version alone, so waiting polls are not woken for nothing.
  if (window == window_) return;
  window_ = std::move(window);
  Changed();
}

void WindowState::PublishProgress(nlohmann::json progress) {
  std::lock_guard lock(mutex_);
  if (progress == progress_) return;
  progress_ = std::move(progress);
  Changed();
}

void WindowState::AddError(const std::string& message, const std::string& class_name) {
  std::lock_guard lock(mutex_);
  errors_.push_back({{"id", next_error_++}, {"text", message}, {"class", class_name}});
  // Ids are not reused: after the sixth error, 2 to 6 remain.
  if (errors_.size() > kErrorsKept) errors_.erase(errors_.begin());
  Changed();
}

std::string WindowState::LastError() const {
  std::lock_guard lock(mutex_);
  return errors_.empty() ? std::string() : errors_.back()["text"].get<std::string>();
}

void WindowState::PublishReport(const std::string& url) {
  std::lock_guard lock(mutex_);
  report_ = {{"id", next_report_++}, {"url", url}};
  Changed();
}

std::optional<int> WindowState::AskBox(nlohmann::json box) {
  std::unique_lock lock(mutex_);
  if (closing_) return std::nullopt;
  const std::uint64_t id = next_box_++;
  box["id"] = id;
  box_ = std::move(box);
  answer_.reset();
  Changed();
  // Waiting releases the mutex, which lets Answer and the polls in. If an answer and the closing
  // both arrive, the answer is returned.
  changed_.wait(lock, [&] { return answer_.has_value() || closing_; });
  box_ = nullptr;
  Changed();
  std::optional<int> answer = answer_;
  answer_.reset();
  return answer;
}

bool WindowState::Answer(std::uint64_t id, int result) {
  std::lock_guard lock(mutex_);
  // The null test goes first because [] would turn a null box into an object. An answer already
  // stored is kept, so a second click gets false.
  if (box_.is_null() || box_["id"] != id || answer_) return false;
  answer_ = result;
  changed_.notify_all();
  return true;
}

std::string WindowState::ComposeLocked() const {
  return nlohmann::json{{"version", version_}, {"window", window_}, {"progress", progress_}, {"box", box_},
                        {"errors", errors_},   {"report", report_}, {"closing", closing_}}
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string WindowState::WaitNewer(std::uint64_t since, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // On a timeout the state goes out with its version unchanged; once closing, no call waits.
  changed_.wait_for(lock, limit, [&] { return version_ > since || closing_; });
  return ComposeLocked();
}

void WindowState::Close() {
  std::lock_guard lock(mutex_);
  closing_ = true;
  Changed();
}

bool WindowState::Closing() const {
  std::lock_guard lock(mutex_);
  return closing_;
}

void WindowState::WaitClosed() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return closing_; });
}

}  // namespace host::ui
