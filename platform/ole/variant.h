#pragma once
// The platform's tagged value (OLE variant): Unassigned, Null, 16/32/64-bit integers, double,
// currency, date-time, Boolean, string, or a one-dimensional array of variants. Conversions and
// comparisons follow the platform's variant rules; text conversions use a settings record.
// A variant is a value: copying one that holds an array copies the elements.
#include <compare>
#include <initializer_list>
#include <utility>
#include <variant>
#include <vector>

#include "platform/api.h"
#include "platform/ole/var_type.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/types.h"

namespace ole {

class Variant;

namespace detail {
struct NullValue {};
struct DateValue {
  rtl::TDateTime value = 0;
};
struct ArrayValue {
  rtl::Integer low = 0;
  std::vector<Variant> items;
};
}  // namespace detail

class PLATFORM_API Variant {
 public:
  // Unassigned (varEmpty).
  Variant() noexcept = default;
  Variant(rtl::SmallInt v) noexcept : value_(v) {}
  Variant(rtl::Integer v) noexcept : value_(v) {}
  Variant(rtl::Int64 v) noexcept : value_(v) {}
  Variant(double v) noexcept : value_(v) {}
  // Held as a double, as the platform stores an extended value in a variant.
  Variant(rtl::Extended v) noexcept : value_(static_cast<double>(v)) {}
  Variant(rtl::Currency v) noexcept : value_(v) {}
  Variant(bool v) noexcept : value_(v) {}
  // A single character becomes a one-character string, not a number.
  Variant(rtl::Char c) : value_(rtl::String(1, c)) {}
  Variant(rtl::String v) noexcept : value_(std::move(v)) {}
  Variant(rtl::StringView v) : value_(rtl::String(v)) {}
  // A null pointer gives the empty string.
  Variant(const rtl::Char* v) : value_(v ? rtl::String(v) : rtl::String()) {}
  // Narrow text would silently turn into a Boolean through the pointer conversion.
  Variant(const char*) = delete;

  Variant(const Variant&) = default;
  Variant& operator=(const Variant&) = default;
  // The source is left Unassigned.
  Variant(Variant&& other) noexcept;
  Variant& operator=(Variant&& other) noexcept;
  ~Variant() = default;

  static Variant Null() noexcept;

  // varEmpty, varNull, varSmallint, varInteger, varInt64, varDouble, varCurrency, varDate,
  // varBoolean, varOleStr, or varArray | varVariant.
  TVarType VarType() const noexcept;
  bool IsEmpty() const noexcept;
  bool IsNull() const noexcept;
  bool IsArray() const noexcept;

  // Conversions. Unassigned gives 0, "" or False; Null raises EVariantTypeCastError
  // "Could not convert variant of type (Null) into type (<target>)", as do text that is not a
  // number, a date or a Boolean, and an array. Reals go to integers rounded to nearest, exact
  // ties to even; a value outside the target's range raises EVariantOverflowError
  // "Overflow while converting variant of type (<source>) into type (<target>)". Booleans
  // convert to -1 and 0; numbers to Booleans by being non-zero.
  rtl::SmallInt AsSmallInt(const rtl::TFormatSettings& fs = rtl::FormatSettings()) const;
  rtl::Integer AsInteger(const rtl::TFormatSettings& fs = rtl::FormatSettings()) const;
  rtl::Int64 AsInt64(const rtl::TFormatSettings& fs = rtl::FormatSettings()) const;
  // Text is read with the settings' decimal separator.
  double AsDouble(const rtl::TFormatSettings& fs = rtl::FormatSettings()) const;
  rtl::Extended AsExtended(const rtl::TFormatSettings& fs = rtl::FormatSettings()) const;
  // Four decimals; reals are rounded to them with ties to even.
  rtl::Currency AsCurrency(const rtl::TFormatSettings& fs = rtl::FormatSettings()) const;
  // Text is read as a date (and optional time) in the settings' short date format.
  rtl::TDateTime AsDateTime(const rtl::TFormatSettings& fs = rtl::FormatSettings()) const;
  // Text "True"/"False" in any letter case, or a number.
  bool AsBoolean(const rtl::TFormatSettings& fs = rtl::FormatSettings()) const;
  // Numbers, currency and dates in the settings' formats; Booleans as "True"/"False".
  rtl::String AsString(const rtl::TFormatSettings& fs = rtl::FormatSettings()) const;

  // Element of an array. Raises EVariantInvalidArgError "Invalid argument" when this is not an
  // array and EVariantBadIndexError "Variant array index out of bounds" outside its bounds.
  // The reference stays valid until the array is resized or replaced.
  Variant& operator[](rtl::Integer index);
  const Variant& operator[](rtl::Integer index) const;

  // Loose comparisons, with the process-wide settings for text that meets a number or a date:
  // Null equals only Null and sorts below every other value; Unassigned equals Unassigned and
  // meets other values as 0, "" or False; numbers (Booleans as -1 and 0, dates as day serials)
  // compare numerically; text against text case-sensitively, code unit by code unit; text
  // against a number is read as a number (EVariantTypeCastError when it is not one). Comparing
  // arrays raises EVariantInvalidOpError "Invalid variant operation".
  friend PLATFORM_API bool operator==(const Variant& a, const Variant& b);
  friend PLATFORM_API std::partial_ordering operator<=>(const Variant& a, const Variant& b);

 private:
  // The free functions below reach the storage through it.
  friend class VariantAccess;

  using Storage =
      std::variant<std::monostate, detail::NullValue, rtl::SmallInt, rtl::Integer, rtl::Int64, double,
                   rtl::Currency, detail::DateValue, bool, rtl::String, detail::ArrayValue>;
  explicit Variant(Storage value) noexcept : value_(std::move(value)) {}

  Storage value_;
};

// True only for Null.
PLATFORM_API bool VarIsNull(const Variant& v) noexcept;
// True only for Unassigned.
PLATFORM_API bool VarIsEmpty(const Variant& v) noexcept;
PLATFORM_API bool VarIsArray(const Variant& v) noexcept;
PLATFORM_API bool VarIsStr(const Variant& v) noexcept;
// The text a string variant holds, without a copy; nullptr for any other variant.
PLATFORM_API const rtl::String* VarStringOf(const Variant& v) noexcept;
// Integers (Booleans among them, as ordinals), reals and currency; not dates nor text.
PLATFORM_API bool VarIsNumeric(const Variant& v) noexcept;
PLATFORM_API TVarType VarType(const Variant& v) noexcept;

// "" for Null and Unassigned; otherwise AsString.
PLATFORM_API rtl::String VarToStr(const Variant& v, const rtl::TFormatSettings& fs = rtl::FormatSettings());
// A new variant of the given type, converted by the rules above. A type with varArray or
// varByRef, or one this variant cannot hold, raises EVariantTypeCastError.
PLATFORM_API Variant VarAsType(const Variant& v, TVarType type,
                               const rtl::TFormatSettings& fs = rtl::FormatSettings());
// A varDate variant.
PLATFORM_API Variant VarFromDateTime(rtl::TDateTime dt) noexcept;

// How two values relate where Unassigned and Null must not pass for ordinary values: each
// equals only its own kind and is vrNotEqual to everything else.
enum class TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };
PLATFORM_API TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);

// A one-dimensional array of Unassigned elements indexed low..high; high = low - 1 gives an
// empty array. A smaller high raises EVariantArrayCreateError.
PLATFORM_API Variant VarArrayCreate(rtl::Integer low, rtl::Integer high);
// An array indexed from 0 holding copies of the values.
PLATFORM_API Variant VarArrayOf(std::vector<Variant> items);
inline Variant VarArrayOf(std::initializer_list<Variant> items) {
  return VarArrayOf(std::vector<Variant>(items));
}
// 1 for an array, 0 otherwise.
PLATFORM_API int VarArrayDimCount(const Variant& v) noexcept;
// Bounds of dimension `dim` (only 1 exists). EVariantNotAnArrayError "Variant is not an array"
// for other values, EVariantBadIndexError for another dimension.
PLATFORM_API rtl::Integer VarArrayLowBound(const Variant& a, int dim = 1);
PLATFORM_API rtl::Integer VarArrayHighBound(const Variant& a, int dim = 1);
// Changes the high bound, keeping the elements that stay in range; new ones are Unassigned.
PLATFORM_API void VarArrayRedim(Variant& a, rtl::Integer high);

}  // namespace ole
