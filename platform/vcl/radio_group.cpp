#include "platform/vcl/radio_group.h"

#include <algorithm>

namespace vcl {

TRadioGroup::TRadioGroup(rtl::TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 185, 105);
  SetTabStop(true);
}

int TRadioGroup::ItemIndex() const { return itemIndex_ < items_.Count() ? itemIndex_ : -1; }

void TRadioGroup::SetItemIndex(int index) {
  // With no items the upper bound is -1, so any index becomes -1.
  index = std::clamp(index, -1, items_.Count() - 1);
  if (index == ItemIndex()) return;
  itemIndex_ = index;
  Invalidate();
  // Clearing the choice repaints but does not click.
  if (index >= 0) Click();
}

void TRadioGroup::SetColumns(int columns) {
  columns = std::max(columns, 1);
  if (columns == columns_) return;
  columns_ = columns;
  Invalidate();
}

bool TRadioGroup::UserSelect(int index) {
  if (index < 0 || index >= items_.Count()) return false;
  SetItemIndex(index);
  return true;
}

}  // namespace vcl
