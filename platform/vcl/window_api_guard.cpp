/*
 * Checks what a host passes in before a body uses it: bad handles, controls the user could not act
 * on and null arguments throw a Status, which guarded() turns into the returned code, while
 * copyOut returns its code itself.
 */
#include "platform/vcl/window_api_guard.h"

#include <algorithm>

namespace vcl::window_api {

TControl& control(ZwHwnd handle) {
  TControl* found = FindControl(handle);
  if (found == nullptr) throw Status{ZW_E_INVALID_HANDLE};
  return *found;
}

void requireAccessible(const TControl& control) {
  if (!control.Showing() || !control.EnabledChain()) throw Status{ZW_E_NOT_ACCESSIBLE};
}

void requireArgument(const void* pointer) {
  if (pointer == nullptr) throw Status{ZW_E_BAD_ARGUMENT};
}

std::int32_t copyOut(rtl::StringView text, char16_t* buffer, std::int32_t capacity, std::int32_t* needed) {
  if (capacity < 0 || (capacity > 0 && buffer == nullptr)) return ZW_E_BAD_ARGUMENT;
  const auto length = static_cast<std::int32_t>(text.size());
  if (needed != nullptr) *needed = length;
  if (capacity == 0) return buffer == nullptr ? ZW_OK : ZW_E_BUFFER_TOO_SMALL;
  // The terminator needs room too: a text of 5 units needs capacity 6, although needed reports 5.
  if (capacity <= length) return ZW_E_BUFFER_TOO_SMALL;
  std::copy(text.begin(), text.end(), buffer);
  buffer[length] = u'\0';
  return ZW_OK;
}

}  // namespace vcl::window_api
