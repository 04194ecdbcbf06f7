#pragma once
// A flat tool button drawn on its parent: no focus, no keys. Buttons with the same
// GroupIndex (> 0) under one parent stay down one at a time.
#include "platform/api.h"
#include "platform/vcl/control.h"

namespace vcl {

class PLATFORM_API TSpeedButton : public TControl {
 public:
  explicit TSpeedButton(rtl::TComponent* AOwner);
  VCL_CONTROL_CLASS(TSpeedButton)

  bool Flat() const { return flat_; }
  void SetFlat(bool flat);
  // The glyph's image name; the host resolves it.
  const rtl::String& Glyph() const { return glyph_; }
  void SetGlyph(const rtl::String& glyph);
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int numGlyphs) { numGlyphs_ = numGlyphs; }
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int groupIndex) { groupIndex_ = groupIndex; }
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool allowAllUp) { allowAllUp_ = allowAllUp; }
  bool Down() const { return down_; }
  // Pressing one button of a group releases the others.
  void SetDown(bool down);

  // A grouped button goes down (or up again when AllowAllUp), then OnClick fires.
  void UserClick() override;

 private:
  bool flat_ = false;
  rtl::String glyph_;
  int numGlyphs_ = 1;
  int groupIndex_ = 0;
  bool allowAllUp_ = false;
  bool down_ = false;
};

}  // namespace vcl
