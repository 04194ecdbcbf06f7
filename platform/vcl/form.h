#pragma once
// Forms: top-level windows (or windows embedded in a host's window) with a caption, a
// border, creation and closing events and a modal loop that the host's presenter answers.
#include <functional>

#include "platform/api.h"
#include "platform/vcl/border_style.h"
#include "platform/vcl/modal_result.h"
#include "platform/vcl/set.h"
#include "platform/vcl/win_control.h"

namespace vcl {

enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = Set<TBorderIcon>;
enum TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(rtl::TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(rtl::TObject* Sender, bool& CanClose)>;

class PLATFORM_API TForm : public TWinControl {
 public:
  explicit TForm(rtl::TComponent* AOwner);
  VCL_CONTROL_CLASS(TForm)

  // The client area is the form less its border and caption bar.
  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetClientWidth(int width) override;
  void SetClientHeight(int height) override;

  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  // Keeps the client area; the outer size follows the new border.
  void SetBorderStyle(TFormBorderStyle style);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons icons) { borderIcons_ = icons; }
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }

  // The control that has the focus in this form; setting it focuses that control.
  TWinControl* ActiveControl() const;
  void SetActiveControl(TWinControl* control);

  TModalResult ModalResult() const { return modalResult_; }
  // A value other than mrNone ends the modal loop; wakes the loop.
  void SetModalResult(TModalResult result);
  bool Modal() const { return modal_; }

  // Shows the form and runs a nested loop until ModalResult is set (by the presenter, a
  // button with a ModalResult, Close) and OnClose lets it close, or the application ends
  // (mrCancel); hides the form and returns the result. EInvalidOperation "Cannot make a
  // visible window modal" when the form is showing already. requires: UI thread.
  TModalResult ShowModal();
  // Modal: ends the loop with mrCancel. Otherwise OnCloseQuery, then OnClose with caHide;
  // caHide hides the form, caFree releases it, caNone keeps it.
  void Close();
  // Asks OnCloseQuery; true when the form may close.
  bool CloseQuery();
  // Frees the form from the message loop, after the running handlers have returned.
  // requires: an owner.
  void Release();

  // Fires OnCreate (errors reach whoever created the form).
  void AfterConstruction() override;
  // Fires OnDestroy (errors go to the standard error display).
  void BeforeDestruction() override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnDestroy;

 protected:
  void VisibleChanged() override;

 private:
  int FrameWidth() const;
  int CaptionHeight() const;
  // OnClose with the given default action; returns the action chosen.
  TCloseAction DoClose(TCloseAction action);

  TFormBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_{biSystemMenu, biMinimize, biMaximize};
  TPosition position_ = poDesigned;
  TModalResult modalResult_ = mrNone;
  bool modal_ = false;
  bool shownOnce_ = false;
};

}  // namespace vcl
