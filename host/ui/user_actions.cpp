#include "host/ui/user_actions.h"

#include <map>
#include <stdexcept>

#include "platform/rtl/utf.h"

namespace host::ui {

UserAction ParseAction(const nlohmann::json& request) {
  static const std::map<std::string, UserAction::Type> kTypes = {{"key", UserAction::Type::Key},
                                                                 {"focus", UserAction::Type::Focus},
                                                                 {"leave", UserAction::Type::Leave},
                                                                 {"click", UserAction::Type::Click},
                                                                 {"dblclick", UserAction::Type::DoubleClick},
                                                                 {"select", UserAction::Type::Select},
                                                                 {"close", UserAction::Type::CloseForm}};
  // The order matters: each field is known to exist before it is read, since operator[] on a const
  // object requires the key. A negative or fractional handle is refused.
  if (!request.is_object() || !request.contains("type") || !request["type"].is_string() ||
      !request.contains("h") || !request["h"].is_number_unsigned())
    throw std::invalid_argument("se espera {\"type\", \"h\"}");
  const auto type = kTypes.find(request["type"].get<std::string>());
  if (type == kTypes.end()) throw std::invalid_argument("acción desconocida");
  UserAction action{type->second, request["h"].get<ZwHwnd>()};
  if (action.type == UserAction::Type::Key) {
    if (!request.contains("key") || !request["key"].is_string())
      throw std::invalid_argument("la tecla debe ser un carácter");
    const std::u16string key = rtl::FromUtf8(request["key"].get<std::string>());
    // Counts UTF-16 units: "ñ" is one and passes, while an emoji outside the basic plane is two
    // and is refused, as is an empty string.
    if (key.size() != 1) throw std::invalid_argument("la tecla debe ser un carácter");
    action.key = key[0];
  }
  if (action.type == UserAction::Type::Select) {
    if (!request.contains("index") || !request["index"].is_number_integer())
      throw std::invalid_argument("se espera un índice");
    action.index = request["index"].get<int32_t>();
  }
  return action;
}

void ActionQueue::Push(const UserAction& action) {
  {
    std::lock_guard lock(mutex_);
    pending_.push_back({action, ++pushed_});
  }
  // One work item per action: each takes the oldest, so the order holds even when an action
  // (the start button) runs the loop inside itself.
  ZwPost(&ActionQueue::RunNext, this);
}

int32_t ActionQueue::Do(const UserAction& action) {
  const ZwHwnd h = action.control;
  switch (action.type) {
    case UserAction::Type::Key:
      return ZwKeyPress(h, action.key);
    case UserAction::Type::Focus:
      return ZwSetFocus(h);
    case UserAction::Type::Leave: {
      int32_t focused = 0;
      // The control is given the focus first if it does not have it; when that fails, its status
      // is returned and ZwLeave is not called.
      if (ZwGetFocused(h, &focused) == ZW_OK && focused == 0) {
        const int32_t status = ZwSetFocus(h);
        if (status != ZW_OK) return status;
      }
      return ZwLeave(h);
    }
    case UserAction::Type::Click:
      return ZwClick(h);
    case UserAction::Type::DoubleClick:
      return ZwDblClick(h);
    case UserAction::Type::Select:
      return ZwSetItemIndex(h, action.index);
    case UserAction::Type::CloseForm:
      return ZwCloseForm(h);
  }
  return ZW_E_BAD_ARGUMENT;
}

bool ActionQueue::CameWhilePressed(const UserAction& action, std::uint64_t serial) const {
  for (const Press& press : pressing_)
    if (press.control == action.control) return true;
  const auto last = last_press_.find(action.control);
  return last != last_press_.end() && serial > last->second.first && serial <= last->second.second;
}

std::uint64_t ActionQueue::Pushed() {
  std::lock_guard lock(mutex_);
  return pushed_;
}

void ActionQueue::RunNext(void* user) {
  auto& self = *static_cast<ActionQueue*>(user);
  Pending next{};
  {
    std::lock_guard lock(self.mutex_);
    if (self.pending_.empty()) return;
    next = self.pending_.front();
    self.pending_.pop_front();
  }
  const UserAction& action = next.action;
  // A press of a button that came while its last press still worked (a refresh waits 1.3 s)
  // is the same request again: done, it would hold back whatever waits under it, the start
  // button's wait for the end of the run among them, by one refresh each.
  const bool press = action.type == UserAction::Type::Click || action.type == UserAction::Type::DoubleClick;
  if (press && self.CameWhilePressed(action, next.serial)) return;
  if (press) self.pressing_.push_back({action.control, self.Pushed()});
  const bool key = action.type == UserAction::Type::Key;
  self.typing_ += key ? 1 : 0;
  // A refused action (a hidden control, a key filtered out) is simply not seen by the user.
  Do(action);
  self.typing_ -= key ? 1 : 0;
  if (press) {
    self.last_press_[action.control] = {self.pressing_.back().started, self.Pushed()};
    self.pressing_.pop_back();
  }
  self.after_();
}

}  // namespace host::ui
