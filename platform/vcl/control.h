#pragma once
// Controls: components that sit in a parent window, with bounds, visibility, text, font and
// colour. A change of what the user sees queues a repaint notice for the host's presenter.
// Controls change only on the UI thread.
#include "platform/api.h"
#include "platform/rtl/component.h"
#include "platform/rtl/types.h"
#include "platform/vcl/colors.h"
#include "platform/vcl/events.h"
#include "platform/vcl/font.h"
#include "platform/vcl/handle_table.h"
#include "platform/vcl/set.h"

namespace vcl {

class TWinControl;
class TForm;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = Set<TAnchorKind>;
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Declares the class name and the platform kind hosts draw by (see TControl::ControlKind).
#define VCL_CONTROL_CLASS(Name)                                     \
  const char* ClassName() const noexcept override { return #Name; } \
  const char* ControlKind() const noexcept override { return #Name; }

class PLATFORM_API TControl : public rtl::TComponent {
 public:
  explicit TControl(rtl::TComponent* AOwner);
  ~TControl() override;
  const char* ClassName() const noexcept override { return "TControl"; }
  // The platform class this control is or derives from: what a host draws it as. A class
  // of a higher layer keeps the kind of its platform base.
  virtual const char* ControlKind() const noexcept { return "TControl"; }

  TWinControl* Parent() const { return parent_; }
  // Moves the control into another window (nullptr: none). EInvalidOperation when the new
  // parent is the control itself or lies inside it.
  void SetParent(TWinControl* parent);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int left) { SetBounds(left, top_, width_, height_); }
  void SetTop(int top) { SetBounds(left_, top, width_, height_); }
  void SetWidth(int width) { SetBounds(left_, top_, width, height_); }
  void SetHeight(int height) { SetBounds(left_, top_, width_, height); }
  // Position in the parent's coordinates; negative sizes count as 0. Anchored and aligned
  // children of a window follow each later change of its size, so a container gets its size
  // before its children are placed.
  void SetBounds(int left, int top, int width, int height);
  // The inner area children are laid out in.
  virtual int ClientWidth() const { return width_; }
  virtual int ClientHeight() const { return height_; }
  virtual void SetClientWidth(int width) { SetWidth(width); }
  virtual void SetClientHeight(int height) { SetHeight(height); }

  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors anchors) { anchors_ = anchors; }
  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible itself and every parent inside its top-level window (a headless host may keep
  // that window hidden, so its own Visible does not count; an embedded form's does).
  bool Showing() const;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled itself and every parent up to the top-level window: the user can act on it.
  bool EnabledChain() const;

  // Caption and Text are one window text, as on the platform.
  const rtl::String& Caption() const { return text_; }
  void SetCaption(const rtl::String& caption) { SetText(caption); }
  // A memo gives its lines here.
  virtual rtl::String Text() const { return text_; }
  // Changes the text by program; TextChanged runs only when it differs.
  virtual void SetText(const rtl::String& text);

  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }
  // True while the control uses its parent's font; any change of its own font clears it.
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool parentFont);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  const rtl::String& Hint() const { return hint_; }
  void SetHint(const rtl::String& hint) { hint_ = hint; }
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool showHint) { showHint_ = showHint; }

  // The control's window handle, made on first use and freed with the control.
  HWND Handle();
  bool HandleAllocated() const { return handle_ != 0; }

  // Queues a repaint notice for the presenter (delivered by the message loop); only for a
  // control whose handle exists, since the host knows no other.
  void Invalidate();
  // Delivers this control's pending repaint notice now.
  void Update();
  void Repaint();
  void Refresh() { Repaint(); }

  // Fires OnClick, as the platform does for a click and for the click-like changes of a
  // control (a check box's state set by program). Public for code that clicks by program.
  virtual void Click();
  virtual void DblClick();
  // What a user's click on the control does: requires it showing and enabled (the caller
  // checks). Default: Click().
  virtual void UserClick();
  // What a user's typing or pasting of a whole text does; false when the control refuses it
  // (read-only). Default: sets the text.
  virtual bool UserSetText(const rtl::String& text);
  // A command a host gives the control beyond clicks and text (e.g. a criterion for a
  // query-by-example button); false when the control has no such command. Errors raise.
  virtual bool HostCommand(const rtl::String& command, const rtl::String& argument);

  // A control that is going has no handle any more: hosts cannot reach it half freed.
  void BeforeDestruction() override;

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;

 protected:
  // After the window text changed; an edit box fires OnChange here.
  virtual void TextChanged();
  // After the size changed from the old one.
  virtual void Resized(int oldWidth, int oldHeight);
  virtual void VisibleChanged();
  virtual void EnabledChanged();
  // A change of this control's font, own or inherited.
  virtual void FontChanged();
  // Sets the text without TextChanged: for controls that derive it (a combo box's item).
  void StoreText(const rtl::String& text);

 private:
  friend class TWinControl;
  void OwnFontChanged();
  void InheritFont(const TFont& font);
  void ReleaseHandle() noexcept;

  TWinControl* parent_ = nullptr;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  TAnchors anchors_{akLeft, akTop};
  TAlign align_ = alNone;
  bool visible_ = true;
  bool enabled_ = true;
  rtl::String text_;
  TFont font_;
  bool parentFont_ = true;
  bool inheritingFont_ = false;
  TColor color_ = clBtnFace;
  rtl::String hint_;
  bool showHint_ = false;
  HWND handle_ = 0;
};

// The nearest form the control sits in (the control itself when it is one); nullptr if none.
PLATFORM_API TForm* GetParentForm(const TControl* control);

}  // namespace vcl
