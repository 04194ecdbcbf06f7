#include "server/http/departure.h"

#include <utility>

namespace server::http {

Departure::Watch::Watch(Watch&& other) noexcept
    : owner_(std::move(other.owner_)), id_(std::exchange(other.id_, 0)) {}

Departure::Watch& Departure::Watch::operator=(Watch&& other) noexcept {
  if (this != &other) {
    Release();
    owner_ = std::move(other.owner_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

Departure::Watch::~Watch() { Release(); }

void Departure::Watch::Release() noexcept {
  if (!owner_) return;
  // Under the lock Leave runs the watchers with: a `then` under way ends first.
  std::lock_guard lock(owner_->mutex_);
  owner_->watchers_.erase(id_);
  owner_.reset();
}

Departure::Watch Departure::OnLeave(const std::shared_ptr<Departure>& departure, std::function<void()> then) {
  if (!departure) return {};
  std::lock_guard lock(departure->mutex_);
  if (departure->left_) {
    then();
    return {};
  }
  const auto id = departure->next_++;
  departure->watchers_.emplace(id, std::move(then));
  return Watch(departure, id);
}

void Departure::Leave() noexcept {
  std::lock_guard lock(mutex_);
  if (left_) return;
  left_ = true;
  for (auto& [id, then] : watchers_) {
    try {
      then();
    } catch (...) {
      // `then` must not throw; one that does leaves the others to run
    }
  }
  watchers_.clear();
}

bool Departure::left() const noexcept {
  std::lock_guard lock(mutex_);
  return left_;
}

}  // namespace server::http
