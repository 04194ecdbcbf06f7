#pragma once
// The ordered list of a data set's fields (the data set owns the fields themselves).
#include <vector>

#include "platform/api.h"
#include "platform/rtl/types.h"

namespace data {

class TField;

class PLATFORM_API TFields {
 public:
  int Count() const noexcept { return static_cast<int>(items_.size()); }
  // Checked access: EListError "List index out of bounds (<i>)".
  TField* Fields(int index) const;
  TField* operator[](int index) const { return Fields(index); }
  // Case-insensitive; nullptr when absent.
  TField* FindField(rtl::StringView fieldName) const;
  // Position of the field, or -1.
  int IndexOf(const TField* field) const noexcept;

  auto begin() const noexcept { return items_.begin(); }
  auto end() const noexcept { return items_.end(); }

 private:
  friend class TDataSet;
  std::vector<TField*> items_;
};

}  // namespace data
