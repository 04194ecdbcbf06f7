// Comparison of two variants with the platform's loose Null rules.
#include "platform/ole/variant.h"
#include "platform/ole/variant_access.h"

namespace ole {

namespace {

using rtl::Extended;
using rtl::Int64;

// A numeric value kept exact where both sides allow it.
struct Number {
  // Whole and Money store exact in different scales, so exact may be compared only between equal
  // kinds; real is filled for every kind.
  enum class Kind { Whole, Money, Real } kind = Kind::Real;
  Int64 exact = 0;  // the whole value, or the scaled currency
  Extended real = 0;
};

Number Whole(Int64 i) { return {Number::Kind::Whole, i, static_cast<Extended>(i)}; }
Number Real(Extended x) { return {Number::Kind::Real, 0, x}; }

// Requires: a value that is neither Null, text nor an array.
Number ToNumber(const Variant& v) {
  const auto& value = VariantAccess::Of(v);
  if (const auto* i = std::get_if<rtl::SmallInt>(&value)) return Whole(*i);
  if (const auto* i = std::get_if<rtl::Integer>(&value)) return Whole(*i);
  if (const auto* i = std::get_if<Int64>(&value)) return Whole(*i);
  // True counts as -1, as in the conversions to numbers, so it sorts below False.
  if (const auto* b = std::get_if<bool>(&value)) return Whole(*b ? -1 : 0);
  if (const auto* c = std::get_if<rtl::Currency>(&value)) {
    return {Number::Kind::Money, c->scaled, static_cast<Extended>(c->scaled) / rtl::Currency::kScale};
  }
  if (const auto* d = std::get_if<double>(&value)) return Real(*d);
  if (const auto* d = std::get_if<detail::DateValue>(&value)) return Real(d->value);
  return Whole(0);  // Unassigned
}

// A mixed pair falls back to real: whole 2 against currency 2.5 compares 2 with 2.5 and gives
// less. A NaN makes the result unordered.
std::partial_ordering CompareNumbers(const Number& a, const Number& b) {
  if (a.kind == b.kind && a.kind != Number::Kind::Real) return a.exact <=> b.exact;
  return a.real <=> b.real;
}

// Text that meets a non-text value is read as that value's kind.
Number TextAsNumberLike(const rtl::String& text, const Variant& other) {
  // Text that can't be read as the other side's kind raises the cast error of the conversion; it
  // doesn't just compare unequal.
  const Variant asText(text);
  switch (other.VarType()) {
    case varBoolean:
      return Whole(asText.AsBoolean() ? -1 : 0);
    case varDate:
      return Real(asText.AsDateTime());
    default:
      return Real(asText.AsExtended());
  }
}

std::partial_ordering Compare(const Variant& a, const Variant& b) {
  // Null is settled before the array check, so Null against an array gives an order where any
  // other partner raises.
  if (a.IsNull() || b.IsNull()) {
    if (a.IsNull() && b.IsNull()) return std::partial_ordering::equivalent;
    return a.IsNull() ? std::partial_ordering::less : std::partial_ordering::greater;
  }
  if (a.IsArray() || b.IsArray()) RaiseVarInvalidOp();
  const auto* textA = std::get_if<rtl::String>(&VariantAccess::Of(a));
  const auto* textB = std::get_if<rtl::String>(&VariantAccess::Of(b));
  if (textA && textB) return textA->compare(*textB) <=> 0;
  // Unassigned meets text as the empty string.
  if (textA && b.IsEmpty())
    return textA->empty() ? std::partial_ordering::equivalent : std::partial_ordering::greater;
  if (textB && a.IsEmpty())
    return textB->empty() ? std::partial_ordering::equivalent : std::partial_ordering::less;
  // At most one side is text here, and Null and arrays are gone, so ToNumber gets only values it
  // can read.
  if (textA) return CompareNumbers(TextAsNumberLike(*textA, b), ToNumber(b));
  if (textB) return CompareNumbers(ToNumber(a), TextAsNumberLike(*textB, a));
  return CompareNumbers(ToNumber(a), ToNumber(b));
}

}  // namespace

// An unordered result is not equal, so a variant holding NaN differs even from itself.
bool operator==(const Variant& a, const Variant& b) { return Compare(a, b) == 0; }

std::partial_ordering operator<=>(const Variant& a, const Variant& b) { return Compare(a, b); }

TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
  const auto sameKind = [&](bool (Variant::*is)() const noexcept) {
    return (a.*is)() && (b.*is)() ? TVariantRelationship::vrEqual : TVariantRelationship::vrNotEqual;
  };
  // Stricter than the operators: Unassigned equals only Unassigned here, while operator== also
  // finds it equal to 0 and to empty text. These two tests return before Compare, so an array
  // against Unassigned is vrNotEqual and doesn't raise.
  if (a.IsEmpty() || b.IsEmpty()) return sameKind(&Variant::IsEmpty);
  if (a.IsNull() || b.IsNull()) return sameKind(&Variant::IsNull);
  const std::partial_ordering order = Compare(a, b);
  if (order == 0) return TVariantRelationship::vrEqual;
  if (order < 0) return TVariantRelationship::vrLessThan;
  if (order > 0) return TVariantRelationship::vrGreaterThan;
  // Reached when Compare finds no order, as with a NaN.
  return TVariantRelationship::vrNotEqual;
}

}  // namespace ole
