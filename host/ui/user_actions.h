#pragma once
// The user's actions on the page (a key, a click, a choice, leaving a field), brought by the
// server's threads and done on the UI thread through the window API, in the order they came.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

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

 private:
  static void RunNext(void* self);

  std::function<void()> after_;
  std::mutex mutex_;
  std::deque<UserAction> pending_;
};

}  // namespace host::ui
