#pragma once
// The user's actions on the page (a key, a click, a choice, leaving a field), brought by the
// server's threads and done on the UI thread through the window API, in the order they came;
// a button pressed again while its last press still works is not pressed again for it.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/vcl/window_api.h"

namespace host::ui {

struct UserAction {
  enum class Type { Key, Focus, Leave, Click, DoubleClick, Select, CloseForm };
  Type type;
  ZwHwnd control;
  char16_t key = 0;
  int32_t index = 0;
};

// The action a request describes: {"type": "key"|"focus"|"leave"|"click"|"dblclick"|"select"|
// "close", "h": handle, "key": one character (key), "index": n (select)}. Raises
// std::invalid_argument for anything else.
UserAction ParseAction(const nlohmann::json& request);

class ActionQueue {
 public:
  // `after` runs on the UI thread after each action (the host draws the window again).
  explicit ActionQueue(std::function<void()> after) : after_(std::move(after)) {}
  ActionQueue(const ActionQueue&) = delete;
  ActionQueue& operator=(const ActionQueue&) = delete;

  // Any thread: queues the action and wakes the UI thread for it.
  void Push(const UserAction& action);
  // Requires: the UI thread. Does one action now; the window API's status.
  static int32_t Do(const UserAction& action);
  // Requires: the UI thread. True while a key the user typed is being handled.
  bool Typing() const { return typing_ > 0; }

 private:
  struct Pending {
    UserAction action;
    std::uint64_t serial = 0;  // the order it came in, from 1
  };
  struct Press {
    ZwHwnd control = 0;
    std::uint64_t started = 0;  // the serial of the last action come when it started
  };

  static void RunNext(void* self);
  // True when `action`, a press, came while a press of its control was working.
  bool CameWhilePressed(const UserAction& action, std::uint64_t serial) const;
  std::uint64_t Pushed();

  std::function<void()> after_;
  std::mutex mutex_;
  std::deque<Pending> pending_;
  std::uint64_t pushed_ = 0;
  // UI thread only: the presses running, outermost first, and each control's last press as
  // the serials that came while it worked (after the first, up to the second).
  std::vector<Press> pressing_;
  int typing_ = 0;  // keys being handled (one, or more when a handler lets the loop run)
  std::map<ZwHwnd, std::pair<std::uint64_t, std::uint64_t>> last_press_;
};

}  // namespace host::ui
