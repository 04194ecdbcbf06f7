#include "platform/vcl/form.h"

#include <algorithm>
#include <cstdio>

#include "platform/rtl/utf.h"
#include "platform/vcl/application.h"
#include "platform/vcl/exceptions.h"
#include "platform/vcl/presenter.h"

namespace vcl {

TForm::TForm(rtl::TComponent* AOwner) : TWinControl(AOwner) {
  SetVisible(false);
  SetBounds(0, 0, 320, 240);
}

int TForm::FrameWidth() const {
  switch (borderStyle_) {
    case bsNone:
      return 0;
    case bsSingle:
    case bsDialog:
    case bsToolWindow:
      return 3;
    case bsSizeable:
    case bsSizeToolWin:
      return 4;
  }
  return 0;
}

int TForm::CaptionHeight() const {
  switch (borderStyle_) {
    case bsNone:
      return 0;
    case bsToolWindow:
    case bsSizeToolWin:
      return 15;
    default:
      return 19;
  }
}

int TForm::ClientWidth() const { return std::max(Width() - 2 * FrameWidth(), 0); }

int TForm::ClientHeight() const { return std::max(Height() - 2 * FrameWidth() - CaptionHeight(), 0); }

void TForm::SetClientWidth(int width) { SetWidth(width + 2 * FrameWidth()); }

void TForm::SetClientHeight(int height) { SetHeight(height + 2 * FrameWidth() + CaptionHeight()); }

void TForm::SetBorderStyle(TFormBorderStyle style) {
  if (style == borderStyle_) return;
  // Read under the old style, because the client area is what stays: a bsSizeable form of 320 by
  // 240 has 312 by 213 inside, so a change to bsNone makes that its outer size.
  const int clientWidth = ClientWidth();
  const int clientHeight = ClientHeight();
  borderStyle_ = style;
  SetBounds(Left(), Top(), clientWidth + 2 * FrameWidth(), clientHeight + 2 * FrameWidth() + CaptionHeight());
}

TWinControl* TForm::ActiveControl() const {
  TWinControl* focused = FocusedControl();
  return focused != nullptr && focused != this && ContainsControl(focused) ? focused : nullptr;
}

void TForm::SetActiveControl(TWinControl* control) {
  if (control != nullptr) {
    control->SetFocus();
  } else if (TWinControl* focused = ActiveControl()) {
    TopLevel()->ForgetFocusWithin(*focused);
  }
}

void TForm::SetModalResult(TModalResult result) {
  modalResult_ = result;
  // Wakes the wait in ShowModal() so that it tests its condition again.
  Application()->Wake();
}

TModalResult TForm::ShowModal() {
  if (Visible() || modal_) throw EInvalidOperation(u"Cannot make a visible window modal");
  // Thrown before the scope guard exists, so a form already on show is not hidden by it.
  modalResult_ = mrNone;
  modal_ = true;
  // Whatever ends the loop, the form leaves it hidden and no longer modal.
  struct ModalScope {
    TForm& form;
    ~ModalScope() {
      form.modal_ = false;
      try {
        form.Hide();
      } catch (...) {
        Application()->HandleException(std::current_exception());
      }
    }
  } scope{*this};

  Show();
  if (Presenter* presenter = Application()->CurrentPresenter()) {
    presenter->ModalShown(*this);
  } else {
    std::fprintf(stderr, "[modal] %s: no presenter to answer it, cancelled\n",
                 rtl::ToUtf8(Caption()).c_str());
    // Meets the wait's condition at once; CloseQuery() and DoClose() still run for this cancel.
    modalResult_ = mrCancel;
  }
  TCloseAction action = caHide;
  for (;;) {
    Application()->WaitForWork([this] { return modalResult_ != mrNone || Application()->Terminated(); });
    if (Application()->Terminated()) {
      if (modalResult_ == mrNone) modalResult_ = mrCancel;
      break;
    }
    action = CloseQuery() ? DoClose(caHide) : caNone;
    if (action != caNone) break;
    // Without this reset the next wait would return at once with the refused result.
    modalResult_ = mrNone;
  }
  // Copied because an OnHide handler run by Hide() can set another result.
  const TModalResult result = modalResult_;
  modal_ = false;
  Hide();
  if (Presenter* presenter = Application()->CurrentPresenter()) presenter->ModalClosed(*this, result);
  // Only posts the freeing, so the form still exists when the scope guard runs on return.
  if (action == caFree) Release();
  return result;
}

void TForm::Close() {
  if (modal_) {
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  switch (DoClose(caHide)) {
    case caHide:
      Hide();
      break;
    case caFree:
      Release();
      break;
    case caNone:
    case caMinimize:
      break;
  }
}

bool TForm::CloseQuery() {
  bool canClose = true;
  Fire(OnCloseQuery, this, canClose);
  return canClose;
}

TCloseAction TForm::DoClose(TCloseAction action) {
  Fire(OnClose, this, action);
  return action;
}

void TForm::Release() {
  if (Owner() == nullptr) throw EInvalidOperation(u"A form without an owner cannot be released");
  const HWND handle = Handle();
  Application()->Post([handle] {
    // Looks the form up again by handle, since it may be gone when this work runs.
    if (auto* form = dynamic_cast<TForm*>(FindControl(handle))) form->Free();
  });
}

void TForm::AfterConstruction() {
  TWinControl::AfterConstruction();
  Fire(OnCreate, this);
}

void TForm::BeforeDestruction() {
  try {
    Fire(OnDestroy, this);
  } catch (...) {
    Application()->HandleException(std::current_exception());
  }
  TWinControl::BeforeDestruction();
}

void TForm::VisibleChanged() {
  TWinControl::VisibleChanged();
  if (!Created()) return;
  if (Visible()) {
    Fire(OnShow, this);
    if (!shownOnce_) {
      // Set before Resize(), so showing the form again from there does not repeat it.
      shownOnce_ = true;
      Resize();
    }
  } else {
    Fire(OnHide, this);
  }
}

}  // namespace vcl
