/*
 * Maps handle numbers to controls in one process-wide table, with a mutex around each lookup and
 * change. The table does not own the controls: an entry stays until release is called, and the
 * lock no longer covers a pointer once find has returned it.
 */
#include "platform/vcl/handle_table.h"

#include <mutex>
#include <unordered_map>

namespace vcl {

namespace {

class HandleTable {
 public:
  HWND allocate(TControl& control) {
    std::lock_guard lock(mutex_);
    // Skips 0 and handles still in use once the counter has wrapped. The first handle given out is
    // 0x10001.
    do {
      ++last_;
    } while (last_ == 0 || controls_.contains(last_));
    controls_.emplace(last_, &control);
    return last_;
  }

  void release(HWND handle) {
    std::lock_guard lock(mutex_);
    controls_.erase(handle);
  }

  TControl* find(HWND handle) {
    std::lock_guard lock(mutex_);
    auto it = controls_.find(handle);
    return it == controls_.end() ? nullptr : it->second;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<HWND, TControl*> controls_;
  // Handles start above the small numbers a host may use as sentinels.
  HWND last_ = 0x10000;
};

HandleTable& table() {
  static HandleTable instance;
  return instance;
}

}  // namespace

TControl* FindControl(HWND handle) { return handle == 0 ? nullptr : table().find(handle); }

namespace handles {

void initialize() { table(); }
HWND allocate(TControl& control) { return table().allocate(control); }
void release(HWND handle) { table().release(handle); }

}  // namespace handles

}  // namespace vcl
