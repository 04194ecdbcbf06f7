#pragma once
// A radio group: a framed set of exclusive choices, one per item. OnClick fires whenever the
// chosen item changes, by the user or by program.
#include "platform/api.h"
#include "platform/rtl/string_list.h"
#include "platform/vcl/win_control.h"

namespace vcl {

class PLATFORM_API TRadioGroup : public TWinControl {
 public:
  explicit TRadioGroup(rtl::TComponent* AOwner);
  VCL_CONTROL_CLASS(TRadioGroup)

  rtl::TStringList& Items() { return items_; }
  const rtl::TStringList& Items() const { return items_; }
  // -1 when none is chosen (also when the chosen item has been removed).
  int ItemIndex() const;
  // Clamped to -1 .. the last item; fires OnClick when the choice changes.
  void SetItemIndex(int index);
  int Columns() const { return columns_; }
  void SetColumns(int columns);

  // The user picks an item; false when there is no such item.
  bool UserSelect(int index);

 private:
  rtl::TStringList items_;
  int itemIndex_ = -1;
  int columns_ = 1;
};

}  // namespace vcl
