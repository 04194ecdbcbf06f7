#include "platform/vcl/combo_box.h"

namespace vcl {

TComboBox::TComboBox(rtl::TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 145, 21);
  SetTabStop(true);
  SetColor(clWindow);
}

// The stored index is checked against the present item count on each call, because the list can
// shrink through Items() without the box being told: index 2 with two items left reads as -1.
int TComboBox::ItemIndex() const { return itemIndex_ >= 0 && itemIndex_ < items_.Count() ? itemIndex_ : -1; }

void TComboBox::SetItemIndex(int index) {
  if (index < 0 || index >= items_.Count()) {
    itemIndex_ = -1;
    StoreText(u"");
    return;
  }
  itemIndex_ = index;
  StoreText(items_[index]);
}

void TComboBox::SetText(const rtl::String& text) {
  if (Editable()) {
    StoreText(text);
    return;
  }
  SetItemIndex(items_.IndexOf(text));
}

bool TComboBox::UserSelect(int index) {
  if (index < 0 || index >= items_.Count()) return false;
  SetItemIndex(index);
  Click();
  // OnChange is only the fallback here, so one choice never fires both.
  if (OnSelect) {
    Fire(OnSelect, this);
  } else {
    Fire(OnChange, this);
  }
  return true;
}

bool TComboBox::UserSetText(const rtl::String& text) {
  if (!Editable()) {
    const int index = items_.IndexOf(text);
    return index >= 0 && UserSelect(index);
  }
  UserEdited(text);
  return true;
}

void TComboBox::UserEdited(const rtl::String& text) {
  if (text == Caption()) return;
  StoreText(text);
  Fire(OnChange, this);
}

void TComboBox::TypeKey(rtl::Char key) {
  if (!Editable()) return;
  const rtl::String text = Text();
  if (key == u'\b') {
    if (!text.empty()) UserEdited(text.substr(0, text.size() - 1));
    return;
  }
  // Control characters and DEL are dropped; other keys are appended at the end.
  if (key >= u' ' && key != u'\x7F') UserEdited(text + key);
}

}  // namespace vcl
