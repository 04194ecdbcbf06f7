#include "platform/vcl/button.h"

#include "platform/vcl/form.h"

namespace vcl {

TButton::TButton(rtl::TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 75, 25);
  SetTabStop(true);
}

void TButton::Click() {
  // Set before OnClick fires, so a handler can still replace the result.
  if (TForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
  TWinControl::Click();
}

void TButton::TypeKey(rtl::Char key) {
  if (key == u' ' || key == u'\r') Click();
}

TButton* FindDialogButton(TWinControl& window, DialogButton which) {
  // Depth first in control order: a match inside an earlier panel wins over a later sibling of
  // that panel.
  for (int i = 0; i < window.ControlCount(); ++i) {
    TControl* control = window.Controls(i);
    if (auto* button = dynamic_cast<TButton*>(control)) {
      const bool wanted = which == DialogButton::Default ? button->Default() : button->Cancel();
      if (wanted && button->Showing() && button->EnabledChain()) return button;
    }
    if (auto* inner = dynamic_cast<TWinControl*>(control)) {
      if (TButton* found = FindDialogButton(*inner, which)) return found;
    }
  }
  return nullptr;
}

}  // namespace vcl
