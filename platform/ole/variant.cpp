#include "platform/ole/variant.h"

#include <iterator>

#include "platform/ole/variant_access.h"
#include "platform/rtl/exceptions.h"

namespace ole {

namespace {

// VarType of each storage alternative, in the order of Variant::Storage.
constexpr TVarType kStorageTypes[] = {varEmpty,   varNull,   varSmallint,          varInteger,
                                      varInt64,   varDouble, varCurrency,          varDate,
                                      varBoolean, varOleStr, varArray | varVariant};
// Checks the count only. Two entries in the wrong order would still compile, and VarType would
// report the wrong codes.
static_assert(std::size(kStorageTypes) == std::variant_size_v<VariantAccess::Storage>);

}  // namespace

[[noreturn]] void RaiseVarCastError(TVarType from, TVarType to) {
  throw rtl::EVariantTypeCastError(u"Could not convert variant of type (" + VarTypeAsText(from) +
                                   u") into type (" + VarTypeAsText(to) + u")");
}

[[noreturn]] void RaiseVarOverflowError(TVarType from, TVarType to) {
  throw rtl::EVariantOverflowError(u"Overflow while converting variant of type (" + VarTypeAsText(from) +
                                   u") into type (" + VarTypeAsText(to) + u")");
}

[[noreturn]] void RaiseInvalidVarCast() {
  throw rtl::EVariantTypeCastError(u"Invalid variant type conversion");
}

[[noreturn]] void RaiseVarInvalidOp() { throw rtl::EVariantInvalidOpError(u"Invalid variant operation"); }

Variant::Variant(Variant&& other) noexcept : value_(std::move(other.value_)) {
  // A moved-from std::variant keeps its alternative, so without this the source would still report
  // varOleStr or an array.
  other.value_ = std::monostate{};
}

Variant& Variant::operator=(Variant&& other) noexcept {
  // Without this test, moving a variant onto itself would leave it Unassigned.
  if (this != &other) {
    value_ = std::move(other.value_);
    other.value_ = std::monostate{};
  }
  return *this;
}

Variant Variant::Null() noexcept { return Variant(Storage(detail::NullValue{})); }

TVarType Variant::VarType() const noexcept { return kStorageTypes[value_.index()]; }
bool Variant::IsEmpty() const noexcept { return std::holds_alternative<std::monostate>(value_); }
bool Variant::IsNull() const noexcept { return std::holds_alternative<detail::NullValue>(value_); }
bool Variant::IsArray() const noexcept { return std::holds_alternative<detail::ArrayValue>(value_); }

bool VarIsNull(const Variant& v) noexcept { return v.IsNull(); }
bool VarIsEmpty(const Variant& v) noexcept { return v.IsEmpty(); }
bool VarIsArray(const Variant& v) noexcept { return v.IsArray(); }
bool VarIsStr(const Variant& v) noexcept { return v.VarType() == varOleStr; }
const rtl::String* VarStringOf(const Variant& v) noexcept {
  return std::get_if<rtl::String>(&VariantAccess::Of(v));
}
TVarType VarType(const Variant& v) noexcept { return v.VarType(); }

bool VarIsNumeric(const Variant& v) noexcept {
  switch (v.VarType()) {
    case varSmallint:
    case varInteger:
    case varInt64:
    case varBoolean:
    case varDouble:
    case varCurrency:
      return true;
    default:
      return false;
  }
}

Variant VarFromDateTime(rtl::TDateTime dt) noexcept {
  // The DateValue wrapper is what makes VarType report varDate, and no public constructor takes
  // one, so it goes in through VariantAccess.
  return VariantAccess::Make(VariantAccess::Storage(detail::DateValue{dt}));
}

rtl::String VarToStr(const Variant& v, const rtl::TFormatSettings& fs) {
  // Null is caught first because AsString raises on it; Unassigned passes through and gives "".
  return v.IsNull() ? rtl::String() : v.AsString(fs);
}

Variant VarAsType(const Variant& v, TVarType type, const rtl::TFormatSettings& fs) {
  // Comes before the equal-type test, so an array asked for its own type, 0x200C, is refused as
  // well.
  if (type & ~varTypeMask) RaiseInvalidVarCast();
  // varVariant asks for no particular type, so the value is returned as it is, Null and arrays
  // included.
  if (type == v.VarType() || type == varVariant) return v;
  switch (type) {
    // These two targets drop the value without converting it, so they succeed for Null and arrays
    // too.
    case varEmpty:
      return Variant();
    case varNull:
      return Variant::Null();
    case varSmallint:
      return v.AsSmallInt(fs);
    case varInteger:
      return v.AsInteger(fs);
    case varInt64:
      return v.AsInt64(fs);
    case varDouble:
      return v.AsDouble(fs);
    case varCurrency:
      return v.AsCurrency(fs);
    case varDate:
      // The date must be wrapped again to come back as varDate.
      return VarFromDateTime(v.AsDateTime(fs));
    case varBoolean:
      return v.AsBoolean(fs);
    // There is one string alternative, so all three codes give a variant whose VarType is
    // varOleStr.
    case varOleStr:
    case varString:
    case varUString:
      return v.AsString(fs);
    // Codes with no storage alternative, such as varByte or varSingle, end here: an Integer asked
    // for as varByte raises with "(Integer) into type (Byte)".
    default:
      RaiseVarCastError(v.VarType(), type);
  }
}

}  // namespace ole
