#pragma once
// Event types of the toolkit. An unassigned event is an empty std::function.
#include <functional>
#include <utility>

#include "platform/rtl/types.h"

namespace rtl {
class TObject;
}

namespace vcl {

using TNotifyEvent = std::function<void(rtl::TObject* Sender)>;
// The handler may change the key; setting it to 0 swallows it.
using TKeyPressEvent = std::function<void(rtl::TObject* Sender, rtl::Char& Key)>;

}  // namespace vcl

namespace vcl {

// Calls an event's handler when one is assigned. The handler is copied first, so that it
// may reassign or clear its own event while it runs.
template <class Signature, class... Args>
void Fire(const std::function<Signature>& event, Args&&... args) {
  if (!event) return;
  std::function<Signature> handler = event;
  handler(std::forward<Args>(args)...);
}

}  // namespace vcl
