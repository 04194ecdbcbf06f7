#pragma once
// One column of a data set as callers see it: its value in the current row, read and written
// with the platform's conversions, and the column's display settings.
#include <functional>

#include "platform/api.h"
#include "platform/data/field_type.h"
#include "platform/ole/variant.h"
#include "platform/rtl/types.h"

namespace data {

class TDataSet;
class TField;

using TFieldNotifyEvent = std::function<void(TField* Sender)>;

class PLATFORM_API TField {
 public:
  // Fields are made by their data set (TDataSet::AddField, or from its field definitions on
  // open) and live as long as the data set keeps them.
  TField(TDataSet* dataSet, rtl::String fieldName, TFieldType dataType, int size, bool required);
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;
  ~TField();

  TDataSet* DataSet() const noexcept { return dataSet_; }
  const rtl::String& FieldName() const noexcept { return fieldName_; }
  TFieldType DataType() const noexcept { return dataType_; }
  // Characters kept by the sized string types (0: no limit).
  int Size() const noexcept { return size_; }
  // Position in the data set's Fields.
  int Index() const noexcept;

  bool Required() const noexcept { return required_; }
  void SetRequired(bool required) noexcept { required_ = required; }
  bool ReadOnly() const noexcept { return readOnly_; }
  void SetReadOnly(bool readOnly) noexcept { readOnly_ = readOnly; }
  // The column title; the field name until one is set (an empty label restores that).
  const rtl::String& DisplayLabel() const noexcept {
    return displayLabel_.empty() ? fieldName_ : displayLabel_;
  }
  void SetDisplayLabel(rtl::String label) { displayLabel_ = std::move(label); }
  // The name messages use: the display label.
  const rtl::String& DisplayName() const noexcept { return DisplayLabel(); }
  int DisplayWidth() const noexcept;
  void SetDisplayWidth(int width) noexcept { displayWidth_ = width; }
  bool Visible() const noexcept { return visible_; }
  void SetVisible(bool visible) noexcept { visible_ = visible; }
  int Tag() const noexcept { return tag_; }
  void SetTag(int tag) noexcept { tag_ = tag; }

  // Reading. Without a current row (closed or empty data set) a field reads as null. A null
  // field reads as Null, "", 0, 0.0 or False. A text that does not convert raises the
  // platform's EConvertError; a type without that reading raises EDatabaseError
  // "Cannot access field 'X' as type Y".
  ole::Variant Value() const;
  ole::Variant AsVariant() const { return Value(); }
  rtl::String AsString() const;
  rtl::Integer AsInteger() const;
  rtl::Int64 AsLargeInt() const;
  double AsFloat() const;
  rtl::Currency AsCurrency() const;
  rtl::TDateTime AsDateTime() const;
  bool AsBoolean() const;
  bool IsNull() const;
  // As a grid shows the value: AsString, but "(MEMO)"/"(memo)" and "(BLOB)"/"(blob)" for
  // memo and binary fields with and without a value.
  rtl::String DisplayText() const;

  // Writing. Requires: the data set in edit or insert mode (EDatabaseError "Dataset not in
  // edit or insert mode") and a field that is not read-only ("Field 'X' cannot be
  // modified"). Sized strings keep their first Size characters; an empty text clears a
  // non-text field; a number out of the type's range, or text that is not a value of the
  // type, raises EDatabaseError with the platform's message and leaves the value as it was.
  // OnValidate runs before the value is stored (it reads the new value and may raise to
  // refuse it), OnChange after.
  void SetValue(const ole::Variant& v);
  void SetAsVariant(const ole::Variant& v) { SetValue(v); }
  void SetAsString(rtl::StringView s);
  void SetAsInteger(rtl::Integer v);
  void SetAsLargeInt(rtl::Int64 v);
  void SetAsFloat(double v);
  void SetAsCurrency(rtl::Currency v);
  void SetAsDateTime(rtl::TDateTime v);
  void SetAsBoolean(bool v);
  void Clear();

  TFieldNotifyEvent OnValidate;
  TFieldNotifyEvent OnChange;

  // The value a write would store, converted to this field's type. Raises as the setters do.
  // The data set uses it for loaded rows and locate keys.
  ole::Variant Coerce(const ole::Variant& v) const;
  // True when Coerce would give `v` back unchanged (text of a string field within its size), so
  // a loaded row keeps its value instead of a copy.
  bool HoldsAsIs(const ole::Variant& v) const noexcept;

 private:
  friend class TDataSet;

  void Store(ole::Variant v);
  [[noreturn]] void AccessError(const char16_t* typeName) const;
  ole::Variant CoerceText(rtl::StringView s) const;
  ole::Variant CoerceInteger(rtl::Int64 v) const;
  ole::Variant CoerceFloat(double v) const;
  ole::Variant CoerceDateTime(rtl::TDateTime v) const;
  ole::Variant CoerceBoolean(bool v) const;

  TDataSet* dataSet_;
  rtl::String fieldName_;
  TFieldType dataType_;
  int size_;
  bool required_;
  bool readOnly_ = false;
  bool visible_ = true;
  int tag_ = 0;
  int displayWidth_ = -1;
  rtl::String displayLabel_;
  // Column of the data set's rows this field reads; -1 while not bound to data.
  int column_ = -1;
  // The value being validated, which the field reads while OnValidate runs.
  const ole::Variant* validating_ = nullptr;
};

}  // namespace data
