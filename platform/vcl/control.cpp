#include "platform/vcl/control.h"

#include <algorithm>

#include "platform/vcl/application.h"
#include "platform/vcl/exceptions.h"
#include "platform/vcl/form.h"
#include "platform/vcl/message_loop.h"
#include "platform/vcl/presenter.h"
#include "platform/vcl/win_control.h"

namespace vcl {

bool TControl::HostCommand(const rtl::String&, const rtl::String&) { return false; }

TControl::TControl(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {
  font_.OnChange = [this] { OwnFontChanged(); };
}

TControl::~TControl() {
  // A windowed control has left its parent already (its own destructor needs to be whole).
  if (parent_ != nullptr) parent_->RemoveControl(*this);
  // Repeated after BeforeDestruction because Handle() may have allocated a new one since, or the
  // deleter may not have run.
  ReleaseHandle();
}

void TControl::BeforeDestruction() {
  rtl::TComponent::BeforeDestruction();
  ReleaseHandle();
}

void TControl::ReleaseHandle() noexcept {
  if (handle_ == 0) return;
  // The pending notice goes first, so the loop is not left with one for a released handle.
  Application()->Loop().takeRepaint(handle_);
  handles::release(handle_);
  handle_ = 0;
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent != nullptr) {
    const auto* self = dynamic_cast<const TWinControl*>(this);
    // A cycle would make the loops that climb parent_, such as EnabledChain, run forever.
    if (parent == self || (self != nullptr && self->ContainsControl(parent))) {
      throw EInvalidOperation(u"A control cannot have itself as its parent");
    }
  }
  if (parent_ != nullptr) parent_->RemoveControl(*this);
  if (parent != nullptr) parent->InsertControl(*this);
  Invalidate();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  // A negative size is stored as 0, and the comparison below uses the clamped value.
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  const int oldWidth = width_;
  const int oldHeight = height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (parent_ != nullptr && align_ != alNone) parent_->Realign();
  // Compares the members and not the arguments, so a size changed by Realign counts too.
  if (width_ != oldWidth || height_ != oldHeight) Resized(oldWidth, oldHeight);
  Invalidate();
}

void TControl::SetAlign(TAlign align) {
  if (align == align_) return;
  align_ = align;
  if (parent_ != nullptr) parent_->Realign();
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  // Focus is dropped before the hook and the realignment run, so they do not see it inside a
  // hidden control.
  if (!visible && parent_ != nullptr) parent_->TopLevel()->ForgetFocusWithin(*this);
  VisibleChanged();
  if (parent_ != nullptr && align_ != alNone) parent_->Realign();
  // The parent has to redraw the area that was covered or uncovered.
  if (parent_ != nullptr) parent_->Invalidate();
  Invalidate();
}

// The loop stops at the control without a parent and does not read its visible_: for a button on a
// panel on a form, the button and panel are checked. A control without a parent therefore counts
// as showing.
bool TControl::Showing() const {
  for (const TControl* control = this; control->parent_ != nullptr; control = control->parent_) {
    if (!control->visible_) return false;
  }
  return true;
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (!enabled) {
    // A control without a parent is its own top level; if it is not windowed the cast gives null
    // and there is no focus to forget.
    TWinControl* top = parent_ != nullptr ? parent_->TopLevel() : dynamic_cast<TWinControl*>(this);
    if (top != nullptr) top->ForgetFocusWithin(*this);
  }
  EnabledChanged();
  Invalidate();
}

// Unlike Showing, this includes the topmost control, so disabling a form disables everything on
// it.
bool TControl::EnabledChain() const {
  for (const TControl* control = this; control != nullptr; control = control->parent_) {
    if (!control->enabled_) return false;
  }
  return true;
}

void TControl::SetText(const rtl::String& text) {
  if (text == text_) return;
  text_ = text;
  Invalidate();
  TextChanged();
}

// Differs from SetText in not calling TextChanged, for callers that handle the consequences of the
// change themselves.
void TControl::StoreText(const rtl::String& text) {
  if (text == text_) return;
  text_ = text;
  Invalidate();
}

void TControl::SetParentFont(bool parentFont) {
  parentFont_ = parentFont;
  // Turning the flag on copies the parent's font at once; turning it off keeps the current font.
  if (parentFont && parent_ != nullptr) InheritFont(parent_->font_);
}

void TControl::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Invalidate();
}

HWND TControl::Handle() {
  // Allocated on first request; until then Invalidate and Update do nothing.
  if (handle_ == 0) handle_ = handles::allocate(*this);
  return handle_;
}

void TControl::Invalidate() {
  // A control without a handle has never been seen by the host, so there is nothing to redo.
  if (Destroying() || handle_ == 0) return;
  Application()->Loop().queueRepaint(handle_);
}

void TControl::Update() {
  // Taking the notice out of the queue keeps the loop from delivering the same repaint again.
  // Without a presenter it is simply used up.
  if (handle_ == 0 || !Application()->Loop().takeRepaint(handle_)) return;
  if (Presenter* presenter = Application()->CurrentPresenter()) presenter->Repaint(*this);
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::Click() { Fire(OnClick, this); }

void TControl::DblClick() { Fire(OnDblClick, this); }

void TControl::UserClick() { Click(); }

bool TControl::UserSetText(const rtl::String& text) {
  SetText(text);
  return true;
}

void TControl::TextChanged() {}

void TControl::Resized(int, int) {}

void TControl::VisibleChanged() {}

void TControl::EnabledChanged() {}

void TControl::FontChanged() { Invalidate(); }

void TControl::OwnFontChanged() {
  // A change made on the control's own font ends the link to the parent's; one copied in by
  // InheritFont keeps it.
  if (!inheritingFont_) parentFont_ = false;
  FontChanged();
}

void TControl::InheritFont(const TFont& font) {
  inheritingFont_ = true;
  try {
    font_.Assign(font);
  } catch (...) {
    // If the flag stayed set, later changes to the control's own font would pass for inherited
    // ones.
    inheritingFont_ = false;
    throw;
  }
  inheritingFont_ = false;
}

// The search starts at the control itself, so a form returns itself, and the nearest form wins. A
// null control gives nullptr.
TForm* GetParentForm(const TControl* control) {
  for (; control != nullptr; control = control->Parent()) {
    if (auto* form = dynamic_cast<TForm*>(const_cast<TControl*>(control))) return form;
  }
  return nullptr;
}

}  // namespace vcl
