#pragma once
// Windowed controls: controls that hold other controls, take the focus and receive keys.
// The top-level window (the one with no parent) keeps which of its controls has the focus.
#include <vector>

#include "platform/api.h"
#include "platform/vcl/control.h"

namespace vcl {

class PLATFORM_API TWinControl : public TControl {
 public:
  explicit TWinControl(rtl::TComponent* AOwner);
  ~TWinControl() override;
  VCL_CONTROL_CLASS(TWinControl)

  // The controls whose parent this is, in the order they were put in.
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  // EListError for an index outside 0 .. ControlCount() - 1.
  TControl* Controls(int index) const;
  // True when control is this window or lies inside it.
  bool ContainsControl(const TControl* control) const;
  // The control with that name (any letter case) inside this window, at any depth; nullptr
  // when none.
  TControl* FindChildControl(rtl::StringView name) const;

  // Position among the parent's windowed controls in tab order; setting moves the others.
  int TabOrder() const;
  void SetTabOrder(int order);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool tabStop) { tabStop_ = tabStop; }

  // Showing and enabled, so it may take the focus.
  bool CanFocus() const;
  bool Focused() const;
  // Moves the focus here: OnExit of the control that had it, then OnEnter of this one. A
  // handler of OnExit that moves the focus elsewhere wins. EInvalidOperation "Cannot focus a
  // disabled or invisible window" when it cannot take it.
  void SetFocus();
  // The focus leaves this control for the next one in tab order (OnExit here, OnEnter
  // there); with no other, the window keeps no focused control. Nothing when it has no focus.
  void Leave();
  // The focused control of this control's top-level window; nullptr when none.
  TWinControl* FocusedControl() const;

  // A key typed while this control has the focus: Tab moves the focus on; Enter presses the
  // form's default button and Esc its cancel button (unless the control takes them itself);
  // otherwise OnKeyPress may change or swallow the key (set it to 0) before the control
  // handles it.
  void PressKey(rtl::Char key);

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyPressEvent OnKeyPress;
  // After each change of size once the control is created.
  TNotifyEvent OnResize;

 protected:
  // Fires OnKeyPress.
  virtual void KeyPress(rtl::Char& key);
  // The control's own handling of a key that OnKeyPress let through. Default: nothing.
  virtual void TypeKey(rtl::Char key);
  // True for controls that use Enter themselves (buttons, memos).
  virtual bool WantsReturn() const { return false; }
  virtual void DoEnter();
  virtual void DoExit();
  // Fires OnResize.
  virtual void Resize();
  // Lays out the aligned children in the client area.
  virtual void AlignControls();
  // Re-runs the layout (also after a child's alignment or visibility changed).
  void Realign();

  void Resized(int oldWidth, int oldHeight) override;
  void FontChanged() override;

 private:
  friend class TControl;
  friend class TForm;
  void InsertControl(TControl& control);
  void RemoveControl(TControl& control);
  TWinControl* TopLevel();
  const TWinControl* TopLevel() const;
  void CollectTabStops(std::vector<TWinControl*>& out);
  // Drops the focus without events when the focused control is this or inside it.
  void ForgetFocusWithin(TControl& control);

  std::vector<TControl*> controls_;
  std::vector<TWinControl*> tabList_;
  TWinControl* focused_ = nullptr;  // kept by the top-level window
  bool tabStop_ = false;
  bool aligning_ = false;
};

}  // namespace vcl
