#pragma once
// Internal: the data layer's error texts and how they are raised. A data set with a Name
// puts it in front of its messages ("CdsTmp: Field 'X' not found"), as the platform does.
#include "platform/rtl/types.h"

namespace data {

[[noreturn]] void DatabaseError(const rtl::String& message, rtl::StringView componentName = {});
[[noreturn]] void ThrowListIndexError(int index);
rtl::String FieldNotFoundMessage(rtl::StringView fieldName);

inline constexpr char16_t kNotEditing[] = u"Dataset not in edit or insert mode";
inline constexpr char16_t kDataSetClosed[] = u"Cannot perform this operation on a closed dataset";
inline constexpr char16_t kDataSetOpen[] = u"Cannot perform this operation on an open dataset";
inline constexpr char16_t kDataSetEmpty[] = u"Cannot perform this operation on an empty dataset";
inline constexpr char16_t kDataSetReadOnly[] = u"Cannot modify a read-only dataset";
inline constexpr char16_t kNoDataProvider[] = u"Missing data provider or data packet";

}  // namespace data
