#pragma once
// Structure of a data set's columns: what CreateDataSet builds and what opening a data set
// learns from its data.
#include <vector>

#include "platform/api.h"
#include "platform/data/field_type.h"
#include "platform/rtl/types.h"

namespace data {

class PLATFORM_API TFieldDef {
 public:
  TFieldDef() = default;
  TFieldDef(rtl::String name, TFieldType dataType, int size = 0, bool required = false)
      : name_(std::move(name)), dataType_(dataType), size_(size), required_(required) {}

  const rtl::String& Name() const noexcept { return name_; }
  void SetName(rtl::String name) { name_ = std::move(name); }
  TFieldType DataType() const noexcept { return dataType_; }
  void SetDataType(TFieldType t) noexcept { dataType_ = t; }
  // Characters for the sized string types; 0 means no limit. Not used by other types.
  int Size() const noexcept { return size_; }
  void SetSize(int size) noexcept { size_ = size; }
  bool Required() const noexcept { return required_; }
  void SetRequired(bool required) noexcept { required_ = required; }
  // The data's own fields that callers may not change (an auto-increment key, say).
  bool ReadOnly() const noexcept { return readOnly_; }
  void SetReadOnly(bool readOnly) noexcept { readOnly_ = readOnly; }

  friend bool operator==(const TFieldDef&, const TFieldDef&) = default;

 private:
  rtl::String name_;
  TFieldType dataType_ = ftUnknown;
  int size_ = 0;
  bool required_ = false;
  bool readOnly_ = false;
};

class PLATFORM_API TFieldDefs {
 public:
  int Count() const noexcept { return static_cast<int>(items_.size()); }
  // Appends a definition. A name already present (case-insensitive) raises EDatabaseError
  // "Duplicate field name 'X'".
  TFieldDef& Add(rtl::String name, TFieldType dataType, int size = 0, bool required = false);
  // Checked access: EListError "List index out of bounds (<i>)".
  const TFieldDef& Items(int index) const;
  TFieldDef& Items(int index);
  const TFieldDef& operator[](int index) const { return Items(index); }
  // Case-insensitive; -1 when absent.
  int IndexOf(rtl::StringView name) const;
  // Case-insensitive; raises EDatabaseError "Field 'X' not found".
  const TFieldDef& Find(rtl::StringView name) const;
  void Clear() noexcept { items_.clear(); }

  auto begin() const noexcept { return items_.begin(); }
  auto end() const noexcept { return items_.end(); }
  friend bool operator==(const TFieldDefs&, const TFieldDefs&) = default;

 private:
  std::vector<TFieldDef> items_;
};

}  // namespace data
