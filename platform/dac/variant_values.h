#pragma once
// Values between the data layer (variants of fields and parameters) and the driver layer
// (dac::Value): what a parameter binds as, and what a column's value becomes in a row.
#include "platform/api.h"
#include "platform/dac/data_type.h"
#include "platform/dac/value.h"
#include "platform/data/field_type.h"
#include "platform/ole/variant.h"

namespace dac {

// The driver type a parameter or field of this type binds as; an undeclared type takes the
// value's own, and text when the value has none (Null or Unassigned).
PLATFORM_API DataType BindTypeOf(data::TFieldType declared, const ole::Variant& value) noexcept;
// The value converted for `type` by the variant rules; Null and Unassigned bind as NULL. Text
// that is not a value of the type raises the variant's conversion error.
PLATFORM_API Value BindValueOf(DataType type, const ole::Variant& value);
// A column's value as the data layer keeps it (dates as date-times, blobs as one code unit a byte).
PLATFORM_API ole::Variant VariantOf(const Value& value);

}  // namespace dac
