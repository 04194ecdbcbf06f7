#pragma once
// Inside the variant implementation only: the storage of a variant and the platform's variant
// errors, shared by the conversion, comparison and array files.
#include "platform/ole/variant.h"

namespace ole {

class VariantAccess {
 public:
  using Storage = Variant::Storage;
  static const Storage& Of(const Variant& v) noexcept { return v.value_; }
  static Storage& Of(Variant& v) noexcept { return v.value_; }
  static Variant Make(Storage value) noexcept { return Variant(std::move(value)); }
};

// EVariantTypeCastError "Could not convert variant of type (<from>) into type (<to>)".
[[noreturn]] void RaiseVarCastError(TVarType from, TVarType to);
// EVariantOverflowError "Overflow while converting variant of type (<from>) into type (<to>)".
[[noreturn]] void RaiseVarOverflowError(TVarType from, TVarType to);
// EVariantTypeCastError "Invalid variant type conversion".
[[noreturn]] void RaiseInvalidVarCast();
// EVariantInvalidOpError "Invalid variant operation".
[[noreturn]] void RaiseVarInvalidOp();

}  // namespace ole
