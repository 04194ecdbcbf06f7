#pragma once
// One named parameter of a query or a provider request: its declared type, its direction and
// its value.
#include "platform/api.h"
#include "platform/data/field_type.h"
#include "platform/ole/variant.h"
#include "platform/rtl/types.h"

namespace data {

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class PLATFORM_API TParam {
 public:
  TParam() = default;
  TParam(rtl::String name, TFieldType dataType = ftUnknown, TParamType paramType = ptUnknown)
      : name_(std::move(name)), dataType_(dataType), paramType_(paramType) {}

  const rtl::String& Name() const noexcept { return name_; }
  void SetName(rtl::String name) { name_ = std::move(name); }
  TFieldType DataType() const noexcept { return dataType_; }
  void SetDataType(TFieldType t) noexcept { dataType_ = t; }
  TParamType ParamType() const noexcept { return paramType_; }
  void SetParamType(TParamType t) noexcept { paramType_ = t; }

  // The value as assigned; Unassigned until one is. Setting it keeps the declared type, or
  // takes the value's type when none is declared.
  const ole::Variant& Value() const noexcept { return value_; }
  void SetValue(const ole::Variant& v);
  // Unassigned and Null both count as no value.
  bool IsNull() const noexcept { return value_.IsNull() || value_.IsEmpty(); }
  void Clear() noexcept { value_ = ole::Variant(); }

  // Readings: a parameter without a value reads as "", 0 or False; otherwise the variant
  // conversions apply (and raise as they do).
  rtl::String AsString() const;
  rtl::Integer AsInteger() const;
  rtl::SmallInt AsSmallInt() const;
  double AsFloat() const;
  rtl::Currency AsCurrency() const;
  rtl::TDateTime AsDateTime() const;
  bool AsBoolean() const;

  // Each setter also sets the declared type (ftString, ftInteger, ftSmallint, ftFloat,
  // ftCurrency, ftDateTime, ftDate, ftBoolean, ftMemo, ftLargeint).
  void SetAsString(rtl::StringView v);
  void SetAsMemo(rtl::StringView v);
  void SetAsInteger(rtl::Integer v);
  void SetAsSmallInt(rtl::SmallInt v);
  void SetAsLargeInt(rtl::Int64 v);
  void SetAsFloat(double v);
  void SetAsCurrency(rtl::Currency v);
  void SetAsDateTime(rtl::TDateTime v);
  void SetAsDate(rtl::TDateTime v);
  void SetAsBoolean(bool v);

 private:
  rtl::String name_;
  TFieldType dataType_ = ftUnknown;
  TParamType paramType_ = ptUnknown;
  ole::Variant value_;
};

// The field type that holds a variant of this kind (ftUnknown for Empty, Null and arrays).
PLATFORM_API TFieldType FieldTypeOfVariant(const ole::Variant& v) noexcept;

}  // namespace data
