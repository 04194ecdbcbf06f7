#pragma once
// Errors the report engine raises itself: a layout it cannot read, a data set it was not given.
#include "platform/rtl/exceptions.h"

namespace report {

RTL_EXCEPTION_CLASS(EReportError, rtl::Exception)

}  // namespace report
