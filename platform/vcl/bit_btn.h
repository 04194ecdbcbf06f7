#pragma once
// A button with a glyph. Its Kind gives the usual modal result, default/cancel role and
// caption of a dialog button; bkClose closes the form instead of firing OnClick.
#include "platform/api.h"
#include "platform/vcl/button.h"

namespace vcl {

enum TBitBtnKind {
  bkCustom,
  bkOK,
  bkCancel,
  bkHelp,
  bkYes,
  bkNo,
  bkClose,
  bkAbort,
  bkRetry,
  bkIgnore,
  bkAll
};
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

class PLATFORM_API TBitBtn : public TButton {
 public:
  explicit TBitBtn(rtl::TComponent* AOwner);
  VCL_CONTROL_CLASS(TBitBtn)

  TBitBtnKind Kind() const { return kind_; }
  // Sets ModalResult, Default and Cancel for the kind, and its caption when the button has
  // none yet (bkCustom changes nothing).
  void SetKind(TBitBtnKind kind);
  // The glyph's image name; the host resolves it.
  const rtl::String& Glyph() const { return glyph_; }
  void SetGlyph(const rtl::String& glyph);
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int numGlyphs) { numGlyphs_ = numGlyphs; }
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout layout) { layout_ = layout; }

  void Click() override;

 private:
  TBitBtnKind kind_ = bkCustom;
  rtl::String glyph_;
  int numGlyphs_ = 1;
  TButtonLayout layout_ = blGlyphLeft;
};

}  // namespace vcl
