#include "platform/data/field_def.h"

#include "platform/data/database_error.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"

namespace data {

TFieldDef& TFieldDefs::Add(rtl::String name, TFieldType dataType, int size, bool required) {
  // Checked before anything is appended, so a refused name leaves the list unchanged.
  if (IndexOf(name) >= 0) throw rtl::EDatabaseError(u"Duplicate field name '" + name + u"'");
  // The returned reference points into the vector, so a later Add may invalidate it.
  TFieldDef& def = items_.emplace_back();
  def.SetName(std::move(name));
  def.SetDataType(dataType);
  def.SetSize(size);
  def.SetRequired(required);
  return def;
}

const TFieldDef& TFieldDefs::Items(int index) const {
  // Checked while still signed, as a negative index would become a huge size_t.
  if (index < 0 || index >= Count()) ThrowListIndexError(index);
  return items_[static_cast<size_t>(index)];
}

TFieldDef& TFieldDefs::Items(int index) {
  if (index < 0 || index >= Count()) ThrowListIndexError(index);
  return items_[static_cast<size_t>(index)];
}

int TFieldDefs::IndexOf(rtl::StringView name) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (rtl::AnsiSameText(items_[i].Name(), name)) return static_cast<int>(i);
  return -1;
}

const TFieldDef& TFieldDefs::Find(rtl::StringView name) const {
  const int i = IndexOf(name);
  if (i < 0) throw rtl::EDatabaseError(FieldNotFoundMessage(name));
  return items_[static_cast<size_t>(i)];
}

}  // namespace data
