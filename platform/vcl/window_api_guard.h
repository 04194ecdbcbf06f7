#pragma once
// How every function of the window API runs its body: on the UI thread, with no exception
// crossing the C boundary. Errors of handlers go to the standard error display.
#include <cstdint>
#include <exception>
#include <new>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"
#include "platform/vcl/application.h"
#include "platform/vcl/control.h"
#include "platform/vcl/window_api.h"

namespace vcl::window_api {

// Ends a body early with a status.
struct Status {
  std::int32_t code;
};

enum class Thread { ui, any };

template <class Body>
std::int32_t guarded(Thread thread, Body&& body) noexcept {
  try {
    if (thread == Thread::ui && !Application()->OnMainThread()) return ZW_E_WRONG_THREAD;
    return body();
  } catch (const Status& status) {
    return status.code;
  } catch (const rtl::EAbort&) {
    return ZW_ABORTED;
  } catch (const std::bad_alloc&) {
    return ZW_E_INTERNAL;
  } catch (const std::exception& error) {
    Application()->HandleException(error);
    return ZW_E_HANDLER;
  } catch (...) {
    Application()->HandleException(std::current_exception());
    return ZW_E_HANDLER;
  }
}

// The control a handle stands for; Status ZW_E_INVALID_HANDLE when none.
TControl& control(ZwHwnd handle);

// The control as T; Status ZW_E_NOT_SUPPORTED when it is of another kind.
template <class T>
T& as(ZwHwnd handle) {
  auto* typed = dynamic_cast<T*>(&control(handle));
  if (typed == nullptr) throw Status{ZW_E_NOT_SUPPORTED};
  return *typed;
}

// Status ZW_E_NOT_ACCESSIBLE unless the user could act on the control.
void requireAccessible(const TControl& control);
// Status ZW_E_BAD_ARGUMENT when pointer is null.
void requireArgument(const void* pointer);

// Copies text into a caller's buffer as the header describes.
std::int32_t copyOut(rtl::StringView text, char16_t* buffer, std::int32_t capacity, std::int32_t* needed);

}  // namespace vcl::window_api
