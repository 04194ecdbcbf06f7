#pragma once
// A check box. OnClick fires whenever its state changes, by the user's click or by program.
#include "platform/api.h"
#include "platform/vcl/win_control.h"

namespace vcl {

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class PLATFORM_API TCheckBox : public TWinControl {
 public:
  explicit TCheckBox(rtl::TComponent* AOwner);
  VCL_CONTROL_CLASS(TCheckBox)

  bool Checked() const { return state_ == cbChecked; }
  // Fires OnClick when the state changes.
  void SetChecked(bool checked) { SetState(checked ? cbChecked : cbUnchecked); }
  TCheckBoxState State() const { return state_; }
  void SetState(TCheckBoxState state);
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool allowGrayed) { allowGrayed_ = allowGrayed; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment) { alignment_ = alignment; }

  // The next state a click gives: unchecked, (grayed when allowed,) checked, unchecked ...
  void Toggle();
  void UserClick() override { Toggle(); }

 protected:
  void TypeKey(rtl::Char key) override;

 private:
  TCheckBoxState state_ = cbUnchecked;
  bool allowGrayed_ = false;
  TAlignment alignment_ = taRightJustify;
};

}  // namespace vcl
