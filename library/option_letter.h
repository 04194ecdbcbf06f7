#pragma once
// Option letters of the library's operations. Some are compared exactly, others after
// upper-casing; the latter fold only the ASCII letters a..z. Internal to the library.
#include "platform/rtl/types.h"

namespace library_options {

inline rtl::Char UpCase(rtl::Char c) {
  return (c >= u'a' && c <= u'z') ? static_cast<rtl::Char>(c - u'a' + u'A') : c;
}

}  // namespace library_options
