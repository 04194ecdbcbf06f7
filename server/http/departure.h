#pragma once
// That the client of a request left while the request's work was still under way: the server
// sees the connection close and says so here; the work, a database statement say, asks to be
// told and stops at once instead of running on for no one.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace server::http {

class Departure {
 public:
  // While it lives, its `then` runs when the client leaves; its end waits for a `then` under
  // way, so what `then` uses may go right after it.
  class Watch {
   public:
    Watch() = default;
    Watch(Watch&& other) noexcept;
    Watch& operator=(Watch&& other) noexcept;
    ~Watch();

   private:
    friend class Departure;
    Watch(std::shared_ptr<Departure> owner, std::uint64_t id) : owner_(std::move(owner)), id_(id) {}
    void Release() noexcept;

    std::shared_ptr<Departure> owner_;
    std::uint64_t id_ = 0;
  };

  // `then` runs once when the client leaves, at once (on this thread) when it already has.
  // It must be quick, must not throw and must not use this Departure.
  static Watch OnLeave(const std::shared_ptr<Departure>& departure, std::function<void()> then);

  // By the server, from any thread; what was asked runs here.
  void Leave() noexcept;
  bool left() const noexcept;

 private:
  mutable std::mutex mutex_;
  bool left_ = false;
  std::uint64_t next_ = 1;
  std::map<std::uint64_t, std::function<void()>> watchers_;
};

}  // namespace server::http
