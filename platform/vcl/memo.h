#pragma once
// A multi-line edit box whose text is its lines. OnChange fires when the text changes through
// the box (typing, SetText); changes made straight on Lines fire nothing.
#include "platform/api.h"
#include "platform/rtl/string_list.h"
#include "platform/vcl/win_control.h"

namespace vcl {

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class PLATFORM_API TMemo : public TWinControl {
 public:
  explicit TMemo(rtl::TComponent* AOwner);
  VCL_CONTROL_CLASS(TMemo)

  rtl::TStringList& Lines() { return lines_; }
  const rtl::TStringList& Lines() const { return lines_; }
  // The lines, each ended by CR LF.
  rtl::String Text() const override { return lines_.Text(); }
  void SetText(const rtl::String& text) override;
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wordWrap) { wordWrap_ = wordWrap; }
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle scrollBars) { scrollBars_ = scrollBars; }

  bool UserSetText(const rtl::String& text) override;

  TNotifyEvent OnChange;

 protected:
  bool WantsReturn() const override { return true; }
  // Enter starts a new line, backspace removes the last character, others go at the end.
  void TypeKey(rtl::Char key) override;

 private:
  rtl::TStringList lines_;
  bool readOnly_ = false;
  bool wordWrap_ = true;
  TScrollStyle scrollBars_ = ssNone;
};

}  // namespace vcl
