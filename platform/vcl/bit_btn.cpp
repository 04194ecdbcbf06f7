#include "platform/vcl/bit_btn.h"

#include <array>

#include "platform/vcl/form.h"

namespace vcl {

namespace {

struct KindDefaults {
  TModalResult modalResult;
  const char16_t* caption;
};

// Indexed by the numeric value of TBitBtnKind, so the rows must keep the order of that enum:
// bkCancel is 2 and finds mrCancel.
constexpr std::array<KindDefaults, 11> kKinds = {{{mrNone, u""},
                                                  {mrOk, u"OK"},
                                                  {mrCancel, u"Cancel"},
                                                  {mrNone, u"&Help"},
                                                  {mrYes, u"&Yes"},
                                                  {mrNo, u"&No"},
                                                  {mrNone, u"&Close"},
                                                  {mrAbort, u"Abort"},
                                                  {mrRetry, u"&Retry"},
                                                  {mrIgnore, u"&Ignore"},
                                                  {mrAll, u"&All"}}};

}  // namespace

TBitBtn::TBitBtn(rtl::TComponent* AOwner) : TButton(AOwner) {}

void TBitBtn::SetKind(TBitBtnKind kind) {
  if (kind == kind_) return;
  kind_ = kind;
  if (kind == bkCustom) return;
  const KindDefaults& defaults = kKinds[static_cast<std::size_t>(kind)];
  // Both roles are overwritten, so going from bkOK to bkRetry clears Default again.
  SetDefault(kind == bkOK || kind == bkYes);
  SetCancel(kind == bkCancel || kind == bkNo);
  SetModalResult(defaults.modalResult);
  if (Caption().empty()) SetCaption(defaults.caption);
}

void TBitBtn::SetGlyph(const rtl::String& glyph) {
  if (glyph == glyph_) return;
  glyph_ = glyph;
  Invalidate();
}

void TBitBtn::Click() {
  if (kind_ == bkClose) {
    // Without a parent form the click falls through to the ordinary one.
    if (TForm* form = GetParentForm(this)) {
      form->Close();
      return;
    }
  }
  TButton::Click();
}

}  // namespace vcl
