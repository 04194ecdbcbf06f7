#pragma once
// A single-line edit box. OnChange fires on every change of its text, by the user or by
// program; the user types at the end of the text.
#include "platform/api.h"
#include "platform/vcl/win_control.h"

namespace vcl {

class PLATFORM_API TEdit : public TWinControl {
 public:
  explicit TEdit(rtl::TComponent* AOwner);
  VCL_CONTROL_CLASS(TEdit)

  // Most characters the user may enter; 0: no limit. Text set by program is not cut.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int maxLength) { maxLength_ = maxLength < 0 ? 0 : maxLength; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  // Set when the user changed the text.
  bool Modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }

  // A read-only box refuses; otherwise the text, cut to MaxLength, replaces the old one.
  bool UserSetText(const rtl::String& text) override;

  TNotifyEvent OnChange;

 protected:
  void TextChanged() override;
  // Backspace removes the last character; a printable character is added at the end.
  void TypeKey(rtl::Char key) override;

 private:
  int maxLength_ = 0;
  bool readOnly_ = false;
  bool modified_ = false;
};

}  // namespace vcl
