#include "platform/vcl/edit.h"

namespace vcl {

TEdit::TEdit(rtl::TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
  SetColor(clWindow);
}

bool TEdit::UserSetText(const rtl::String& text) {
  if (readOnly_) return false;
  // Set before SetText(), so an OnChange handler already sees the box as modified.
  modified_ = true;
  if (maxLength_ > 0 && text.size() > static_cast<std::size_t>(maxLength_)) {
    SetText(text.substr(0, static_cast<std::size_t>(maxLength_)));
  } else {
    SetText(text);
  }
  return true;
}

void TEdit::TextChanged() { Fire(OnChange, this); }

void TEdit::TypeKey(rtl::Char key) {
  if (readOnly_) return;
  const rtl::String text = Text();
  if (key == u'\b') {
    if (text.empty()) return;
    modified_ = true;
    SetText(text.substr(0, text.size() - 1));
    return;
  }
  // Other control characters, such as Enter or Tab, add nothing.
  if (key < u' ' || key == u'\x7F') return;
  if (maxLength_ > 0 && text.size() >= static_cast<std::size_t>(maxLength_)) return;
  modified_ = true;
  SetText(text + key);
}

}  // namespace vcl
