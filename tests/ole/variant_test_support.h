#pragma once
// Readable variants and platform errors in test failures.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "platform/ole/variant.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace ole {

inline void PrintTo(const Variant& v, std::ostream* os) {
  *os << rtl::ToUtf8(VarTypeAsText(v.VarType()));
  if (v.IsArray()) return;
  try {
    *os << " " << rtl::ToUtf8(VarToStr(v, rtl::TFormatSettings::Invariant()));
  } catch (const rtl::Exception&) {
  }
}

// Same type and same value.
inline bool Identical(const Variant& a, const Variant& b) { return a.VarType() == b.VarType() && a == b; }

}  // namespace ole

// The platform error `action` raises: "EClass: message", or "no error".
inline std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const rtl::Exception& e) {
    return std::string(e.ClassName()) + ": " + e.what();
  }
  return "no error";
}
