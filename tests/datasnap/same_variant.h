#pragma once
// Deep identity of variants for tests: same type and value, arrays element by element (the
// platform's comparison refuses arrays).
#include "platform/ole/variant.h"

namespace datasnap_test {

inline bool SameVariant(const ole::Variant& a, const ole::Variant& b) {
  if (a.VarType() != b.VarType()) return false;
  if (!a.IsArray()) return a == b;
  const auto low = ole::VarArrayLowBound(a), high = ole::VarArrayHighBound(a);
  if (low != ole::VarArrayLowBound(b) || high != ole::VarArrayHighBound(b)) return false;
  for (auto i = low; i <= high; ++i)
    if (!SameVariant(a[i], b[i])) return false;
  return true;
}

}  // namespace datasnap_test
