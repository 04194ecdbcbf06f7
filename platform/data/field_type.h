#pragma once
// The data types of fields and parameters, with the groups the data layer reasons about.
#include "platform/api.h"
#include "platform/rtl/types.h"

namespace data {

enum TFieldType {
  ftUnknown,
  ftString,
  ftFixedChar,
  ftWideString,
  ftMemo,
  ftWideMemo,
  ftSmallint,
  ftInteger,
  ftLargeint,
  ftWord,
  ftAutoInc,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftFMTBcd,
  ftDate,
  ftTime,
  ftDateTime,
  ftTimeStamp,
  ftBoolean,
  ftBlob,
};

// Short texts limited to the field's Size.
PLATFORM_API bool IsSizedStringType(TFieldType t) noexcept;
// Every text type: the sized ones and the memos.
PLATFORM_API bool IsStringType(TFieldType t) noexcept;
PLATFORM_API bool IsIntegerType(TFieldType t) noexcept;
// Float, currency and the two decimal types.
PLATFORM_API bool IsFloatType(TFieldType t) noexcept;
PLATFORM_API bool IsDateTimeType(TFieldType t) noexcept;
// The platform's name of the type, as error messages print it ("Integer", "String" ...).
PLATFORM_API rtl::String FieldTypeName(TFieldType t);

}  // namespace data
