#pragma once
// Errors the toolkit raises itself.
#include "platform/rtl/exceptions.h"

namespace vcl {

// An operation the control's state does not allow (focusing a hidden control, ...).
RTL_EXCEPTION_CLASS(EInvalidOperation, rtl::Exception)

}  // namespace vcl
