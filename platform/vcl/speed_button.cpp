#include "platform/vcl/speed_button.h"

#include "platform/vcl/win_control.h"

namespace vcl {

TSpeedButton::TSpeedButton(rtl::TComponent* AOwner) : TControl(AOwner) { SetBounds(0, 0, 23, 22); }

void TSpeedButton::SetFlat(bool flat) {
  if (flat == flat_) return;
  flat_ = flat;
  Invalidate();
}

void TSpeedButton::SetGlyph(const rtl::String& glyph) {
  if (glyph == glyph_) return;
  glyph_ = glyph;
  Invalidate();
}

void TSpeedButton::SetDown(bool down) {
  if (down == down_) return;
  if (groupIndex_ == 0) down = false;  // only grouped buttons stay down
  down_ = down;
  if (down && Parent() != nullptr) {
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
      auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
      if (other != nullptr && other != this && other->groupIndex_ == groupIndex_ && other->down_) {
        other->down_ = false;
        other->Invalidate();
      }
    }
  }
  Invalidate();
}

void TSpeedButton::UserClick() {
  if (groupIndex_ != 0) {
    // Without AllowAllUp a click on the pressed button leaves it down, yet still reaches Click
    // below.
    if (!down_)
      SetDown(true);
    else if (allowAllUp_)
      SetDown(false);
  }
  Click();
}

}  // namespace vcl
