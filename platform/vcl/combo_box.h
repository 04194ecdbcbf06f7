#pragma once
// A combo box: a list of items with a text. Setting the item index or the text by program
// fires nothing; a user's choice sets the text, fires OnClick and then OnSelect (OnChange
// when OnSelect is unassigned); typing into an editable box fires OnChange.
#include "platform/api.h"
#include "platform/rtl/string_list.h"
#include "platform/vcl/win_control.h"

namespace vcl {

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class PLATFORM_API TComboBox : public TWinControl {
 public:
  explicit TComboBox(rtl::TComponent* AOwner);
  VCL_CONTROL_CLASS(TComboBox)

  rtl::TStringList& Items() { return items_; }
  const rtl::TStringList& Items() const { return items_; }
  // -1 when no item is selected (also when the selected item has been removed).
  int ItemIndex() const;
  // By program, no events. An index outside the items selects none and empties the text.
  void SetItemIndex(int index);
  // By program, no events. A drop-down list selects the item with that text, or none.
  void SetText(const rtl::String& text) override;
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle style) { style_ = style; }
  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int count) { dropDownCount_ = count; }

  // The user picks item index; false (and nothing happens) when there is no such item.
  bool UserSelect(int index);
  // A drop-down list picks the item with that text as the user would (false when none);
  // an editable box takes the text as typed.
  bool UserSetText(const rtl::String& text) override;

  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;

 protected:
  // An editable box types like an edit box.
  void TypeKey(rtl::Char key) override;

 private:
  bool Editable() const { return style_ == csDropDown || style_ == csSimple; }
  // The user changed the text of an editable box.
  void UserEdited(const rtl::String& text);

  rtl::TStringList items_;
  int itemIndex_ = -1;
  TComboBoxStyle style_ = csDropDown;
  int dropDownCount_ = 8;
};

}  // namespace vcl
