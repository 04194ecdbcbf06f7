#include "host/run_stop.h"

#include <chrono>

#include "framework/SessionConnection.h"
#include "framework/Ugnproce.h"
#include "platform/datasnap/apartment.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/utf.h"

namespace host {
namespace {

// Detener's answers (docs/protocol-notes.md).
constexpr int kTaken = 0;
// Between two requests while the run is not yet taking them (still listing its employees).
constexpr auto kAskAgainAfter = std::chrono::milliseconds(200);

}  // namespace

RunStopper::~RunStopper() {
  RunEnded();
  if (thread_.joinable()) thread_.join();
}

void RunStopper::Request() {
  std::lock_guard lock(mutex_);
  if (requested_ || ended_) return;
  requested_ = true;
  thread_ = std::thread([this] { Ask(); });
}

void RunStopper::RunEnded() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}

bool RunStopper::requested() const {
  std::lock_guard lock(mutex_);
  return requested_;
}

bool RunStopper::taken() const {
  std::lock_guard lock(mutex_);
  return taken_;
}

std::string RunStopper::refusal() const {
  std::lock_guard lock(mutex_);
  return refusal_;
}

void RunStopper::Ask() {
  datasnap::TCoInitializer apartment;
  try {
    auto connection = rtl::CreateUnowned<framework::SDCOMConnection>();
    framework::PrepareSessionConnection(*connection);
    connection->Open();
    framework::LogInSession(*connection, framework::SessionLoginRecord());
    ole::Variant run = ole::VarArrayOf(
        {ole::Variant(rtl::StrToInt(framework::gStCodiEmpr)), ole::Variant(framework::gInSessionID)});
    std::unique_lock lock(mutex_);
    while (!ended_) {
      lock.unlock();
      ole::Variant request = run, output = ole::VarArrayCreate(0, -1), error = rtl::String();
      const int answer = connection->Invoke(u"Detener", {&request, &output, &error}).AsInteger();
      lock.lock();
      if (answer == kTaken) {
        taken_ = true;
        refusal_.clear();
        break;
      }
      // Not under way yet (or any more): ask again until the run has ended.
      refusal_ = rtl::ToUtf8(error.AsString());
      changed_.wait_for(lock, kAskAgainAfter, [this] { return ended_; });
    }
    lock.unlock();
    connection->Close();
  } catch (const std::exception& error) {
    std::lock_guard lock(mutex_);
    refusal_ = error.what();
  }
}

}  // namespace host
