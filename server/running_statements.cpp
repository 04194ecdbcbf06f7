#include "server/running_statements.h"

namespace server {

RunningStatements::Entry::Entry(RunningStatements& owner, dac::Connection& connection,
                                std::shared_ptr<http::Departure> departure)
    : owner_(owner), connection_(connection) {
  {
    std::lock_guard lock(owner_.mutex_);
    owner_.running_.insert(&connection_);
    if (owner_.stopping_) connection_.interrupt();
  }
  leaving_ = http::Departure::OnLeave(departure, [this] {
    client_left_ = true;
    connection_.interrupt();
  });
}

RunningStatements::Entry::~Entry() {
  // Taken out under the lock, so StopAll never interrupts a connection that is going back.
  std::lock_guard lock(owner_.mutex_);
  owner_.running_.erase(&connection_);
}

void RunningStatements::StopAll() noexcept {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  for (auto* connection : running_) connection->interrupt();
}

}  // namespace server
