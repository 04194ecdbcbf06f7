// One-dimensional variant arrays: creation, bounds, resizing and element access.
#include <new>
#include <stdexcept>

#include "platform/ole/variant.h"
#include "platform/ole/variant_access.h"
#include "platform/rtl/exceptions.h"

namespace ole {

namespace {

using rtl::Int64;

[[noreturn]] void RaiseBadIndex() { throw rtl::EVariantBadIndexError(u"Variant array index out of bounds"); }
[[noreturn]] void RaiseArrayCreateError() {
  throw rtl::EVariantArrayCreateError(u"Error creating variant or safe array");
}

// Shared check behind the bound functions and VarArrayRedim: a variant that holds no array is
// refused before the dimension is looked at, and 1 is the one dimension accepted.
const detail::ArrayValue& BoundsOf(const Variant& a, int dim) {
  const auto* array = std::get_if<detail::ArrayValue>(&VariantAccess::Of(a));
  if (!array) throw rtl::EVariantNotAnArrayError(u"Variant is not an array");
  if (dim != 1) RaiseBadIndex();
  return *array;
}

// Elements in low..high; negative when high is below low - 1.
Int64 ElementCount(rtl::Integer low, rtl::Integer high) { return Int64{high} - low + 1; }

// A count of 0 is a valid empty array: bounds 1..0 give 0, while 1..-1 give -1 and raise. Both
// ways the allocation can fail end in the same creation error.
void Resize(std::vector<Variant>& items, Int64 count) {
  if (count < 0) RaiseArrayCreateError();
  try {
    items.resize(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    RaiseArrayCreateError();
  } catch (const std::length_error&) {
    RaiseArrayCreateError();
  }
}

template <class Array>
auto& Element(Array* array, rtl::Integer index) {
  if (!array) throw rtl::EVariantInvalidArgError(u"Invalid argument");
  // Widened before subtracting, so bounds of opposite sign can't overflow. With low 5, index 7
  // gives offset 2, and index 4 gives -1, which is out of bounds.
  const Int64 offset = Int64{index} - array->low;
  if (offset < 0 || offset >= static_cast<Int64>(array->items.size())) RaiseBadIndex();
  return array->items[static_cast<std::size_t>(offset)];
}

}  // namespace

Variant& Variant::operator[](rtl::Integer index) {
  return Element(std::get_if<detail::ArrayValue>(&value_), index);
}

const Variant& Variant::operator[](rtl::Integer index) const {
  return Element(std::get_if<detail::ArrayValue>(&value_), index);
}

Variant VarArrayCreate(rtl::Integer low, rtl::Integer high) {
  detail::ArrayValue array{low, {}};
  Resize(array.items, ElementCount(low, high));
  return VariantAccess::Make(VariantAccess::Storage(std::move(array)));
}

Variant VarArrayOf(std::vector<Variant> items) {
  return VariantAccess::Make(VariantAccess::Storage(detail::ArrayValue{0, std::move(items)}));
}

int VarArrayDimCount(const Variant& v) noexcept { return v.IsArray() ? 1 : 0; }

rtl::Integer VarArrayLowBound(const Variant& a, int dim) { return BoundsOf(a, dim).low; }

rtl::Integer VarArrayHighBound(const Variant& a, int dim) {
  const detail::ArrayValue& array = BoundsOf(a, dim);
  // Low bound 1 with three items gives 3; an empty array gives low - 1.
  return static_cast<rtl::Integer>(array.low + static_cast<Int64>(array.items.size()) - 1);
}

void VarArrayRedim(Variant& a, rtl::Integer high) {
  // Called for its checks alone: std::get below would otherwise throw std::bad_variant_access on a
  // variant that is not an array.
  BoundsOf(a, 1);
  auto& array = std::get<detail::ArrayValue>(VariantAccess::Of(a));
  // The low bound stays, so items are added or dropped at the high end; references taken through
  // operator[] can become invalid.
  Resize(array.items, ElementCount(array.low, high));
}

}  // namespace ole
