#pragma once
// The host's side of the window system, installed once with Application()->SetPresenter:
// it shows message boxes and dialogs and answers them, displays errors, hears of repaints,
// of modal forms and of report previews. Called on the UI thread only. A dialog call blocks
// until it is answered; a host that needs the loop meanwhile runs Application()->WaitForWork.
#include "platform/api.h"
#include "platform/rtl/types.h"
#include "platform/vcl/message_dlg_types.h"
#include "platform/vcl/modal_result.h"

namespace vcl {

class TControl;
class TForm;

class PLATFORM_API Presenter {
 public:
  virtual ~Presenter();

  // Returns the button pressed (IDOK, IDYES ...). flags as for Application()->MessageBox.
  virtual int MessageBox(const rtl::String& text, const rtl::String& caption, int flags) = 0;
  // Returns the modal result of the button pressed (mrOk, mrYes ...).
  virtual TModalResult MessageDlg(const rtl::String& message, const rtl::String& caption, TMsgDlgType type,
                                  TMsgDlgButtons buttons, int helpContext) = 0;
  // The standard error display: an error that ended a handler. className is the error's
  // platform class ("EConvertError").
  virtual void ShowError(const rtl::String& message, const char* className) = 0;

  // The control's look changed. Default: nothing.
  virtual void Repaint(TControl& control);
  // A form began its modal loop; the host answers by setting its ModalResult (directly, or by
  // clicking a button that has one), now or later from the loop. Default: nothing.
  virtual void ModalShown(TForm& form);
  // The modal loop of a form ended with that result. Default: nothing.
  virtual void ModalClosed(TForm& form, TModalResult result);
  // A report asks to be previewed; the pointer is the report object. Default: nothing.
  virtual void PreviewReport(void* report);
};

}  // namespace vcl
