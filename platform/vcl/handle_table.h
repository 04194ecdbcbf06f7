#pragma once
// Window handles: 32-bit non-zero numbers that stand for controls, so a host can name a
// control across the C boundary. A handle is never reused while the process lives (until
// the 32-bit counter wraps), so a stale handle finds nothing instead of another control.
#include <cstdint>

#include "platform/api.h"

namespace vcl {

class TControl;

using HWND = std::uint32_t;

// The control a handle stands for; nullptr for 0 and for handles of freed controls.
// Safe on any thread; using the control is for the UI thread only.
PLATFORM_API TControl* FindControl(HWND handle);

// Below the surface: the table itself, used by TControl.
namespace handles {

// Builds the table now, so that it outlives objects built after it (the application).
void initialize();
HWND allocate(TControl& control);
void release(HWND handle);

}  // namespace handles

}  // namespace vcl
