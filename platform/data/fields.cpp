#include "platform/data/fields.h"

#include "platform/data/database_error.h"
#include "platform/data/field.h"
#include "platform/rtl/strings.h"

namespace data {

TField* TFields::Fields(int index) const {
  if (index < 0 || index >= Count()) ThrowListIndexError(index);
  return items_[static_cast<size_t>(index)];
}

TField* TFields::FindField(rtl::StringView fieldName) const {
  for (TField* f : items_)
    if (rtl::AnsiSameText(f->FieldName(), fieldName)) return f;
  return nullptr;
}

int TFields::IndexOf(const TField* field) const noexcept {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i] == field) return static_cast<int>(i);
  return -1;
}

}  // namespace data
