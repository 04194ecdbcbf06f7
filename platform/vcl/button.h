#pragma once
// A push button. A click first hands the button's ModalResult to its form, which ends a
// modal loop when it is not mrNone; Default and Cancel make Enter and Esc press it.
#include "platform/api.h"
#include "platform/vcl/modal_result.h"
#include "platform/vcl/win_control.h"

namespace vcl {

class PLATFORM_API TButton : public TWinControl {
 public:
  explicit TButton(rtl::TComponent* AOwner);
  VCL_CONTROL_CLASS(TButton)

  bool Default() const { return default_; }
  void SetDefault(bool value) { default_ = value; }
  bool Cancel() const { return cancel_; }
  void SetCancel(bool value) { cancel_ = value; }
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result) { modalResult_ = result; }

  // Sets the form's ModalResult to this button's, then fires OnClick.
  void Click() override;

 protected:
  bool WantsReturn() const override { return true; }
  // Space and Enter press the button.
  void TypeKey(rtl::Char key) override;

 private:
  bool default_ = false;
  bool cancel_ = false;
  TModalResult modalResult_ = mrNone;
};

enum class DialogButton { Default, Cancel };

// The showing, enabled button inside window that Enter (Default) or Esc (Cancel) presses;
// nullptr when none.
PLATFORM_API TButton* FindDialogButton(TWinControl& window, DialogButton which);

}  // namespace vcl
