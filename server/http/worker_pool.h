#pragma once
// A fixed set of threads that run queued tasks in order. Tasks may block (a run, a database
// call); nothing here spins while the queue is empty.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace server::http {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads);
  // Runs what is queued, then joins.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // A task must not throw; one that does is stopped there and the worker goes on.
  void Post(std::function<void()> task);
  // Runs what is queued and joins the threads; Post does nothing afterwards.
  void Stop() noexcept;

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace server::http
