#include "platform/vcl/win_control.h"

#include <algorithm>
#include <string>

#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"
#include "platform/vcl/button.h"
#include "platform/vcl/exceptions.h"
#include "platform/vcl/form.h"

namespace vcl {

TWinControl::TWinControl(rtl::TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  // Leave the parent while this object is still whole: the parent checks the focus inside it.
  if (Parent() != nullptr) Parent()->RemoveControl(*this);
  // Children are detached, not deleted; without this their parent_ would point at a destroyed
  // window.
  for (TControl* control : controls_) control->parent_ = nullptr;
  controls_.clear();
  tabList_.clear();
  focused_ = nullptr;
}

TControl* TWinControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount()) {
    throw rtl::EListError(u"List index out of bounds (" + rtl::FromUtf8(std::to_string(index)) + u")");
  }
  return controls_[static_cast<std::size_t>(index)];
}

bool TWinControl::ContainsControl(const TControl* control) const {
  for (; control != nullptr; control = control->Parent()) {
    if (control == this) return true;
  }
  return false;
}

TControl* TWinControl::FindChildControl(rtl::StringView name) const {
  if (name.empty()) return nullptr;
  for (TControl* control : controls_) {
    if (rtl::SameText(control->Name(), name)) return control;
  }
  for (TControl* control : controls_) {
    if (auto* window = dynamic_cast<TWinControl*>(control)) {
      if (TControl* found = window->FindChildControl(name)) return found;
    }
  }
  return nullptr;
}

int TWinControl::TabOrder() const {
  if (Parent() == nullptr) return -1;
  const auto& list = Parent()->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int order) {
  if (Parent() == nullptr) return;
  auto& list = Parent()->tabList_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // Clamped after the removal, so order is the position in the finished list: with A, B, C, moving
  // A to 2 (or to 9) gives B, C, A.
  order = std::clamp(order, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + order, this);
}

bool TWinControl::CanFocus() const { return Showing() && EnabledChain(); }

TWinControl* TWinControl::TopLevel() {
  TWinControl* window = this;
  while (window->Parent() != nullptr) window = window->Parent();
  return window;
}

const TWinControl* TWinControl::TopLevel() const {
  const TWinControl* window = this;
  while (window->Parent() != nullptr) window = window->Parent();
  return window;
}

bool TWinControl::Focused() const { return TopLevel()->focused_ == this; }

TWinControl* TWinControl::FocusedControl() const { return TopLevel()->focused_; }

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  TWinControl* top = TopLevel();
  if (top->focused_ == this) return;
  if (TWinControl* previous = top->focused_) {
    // Cleared before DoExit, so a non-null value afterwards shows that the handler focused
    // something itself. Meanwhile no control counts as focused.
    top->focused_ = nullptr;
    try {
      previous->DoExit();
    } catch (...) {
      // A failing exit handler keeps the focus where it was.
      if (top->focused_ == nullptr) top->focused_ = previous;
      throw;
    }
    if (top->focused_ != nullptr) return;  // the exit handler moved the focus itself
  }
  top->focused_ = this;
  DoEnter();
}

// Gathers the stops in tab order, a parent before its children. It descends even into a window
// that is no stop itself, so the fields on a panel are still reached.
void TWinControl::CollectTabStops(std::vector<TWinControl*>& out) {
  for (TWinControl* window : tabList_) {
    if (window->TabStop() && window->CanFocus()) out.push_back(window);
    window->CollectTabStops(out);
  }
}

void TWinControl::Leave() {
  TWinControl* top = TopLevel();
  if (top->focused_ != this) return;
  std::vector<TWinControl*> stops;
  top->CollectTabStops(stops);
  TWinControl* next = nullptr;
  auto it = std::find(stops.begin(), stops.end(), this);
  if (it != stops.end()) {
    // The search wraps round: with stops A, B, C and C leaving, step 1 gives (2 + 1) % 3 = 0,
    // which is A. A sole stop finds no successor.
    for (std::size_t step = 1; step < stops.size() && next == nullptr; ++step) {
      TWinControl* candidate = stops[(static_cast<std::size_t>(it - stops.begin()) + step) % stops.size()];
      if (candidate != this) next = candidate;
    }
  } else if (!stops.empty()) {
    // This control is not among the stops, for instance because its TabStop is off, so there is no
    // place to continue from and the first stop is taken.
    next = stops.front();
  }
  if (next != nullptr) {
    next->SetFocus();
    return;
  }
  top->focused_ = nullptr;
  DoExit();
}

void TWinControl::ForgetFocusWithin(TControl& control) {
  TWinControl* top = TopLevel();
  if (top->focused_ == nullptr) return;
  const auto* window = dynamic_cast<const TWinControl*>(&control);
  if (top->focused_ == &control || (window != nullptr && window->ContainsControl(top->focused_))) {
    top->focused_ = nullptr;
  }
}

void TWinControl::PressKey(rtl::Char key) {
  if (key == u'\t') {
    Leave();
    return;
  }
  // WantsReturn holds back only Enter; Esc looks for a cancel button regardless. When no button is
  // found, the key goes on to KeyPress like any other.
  if ((key == u'\r' && !WantsReturn()) || key == u'\x1B') {
    if (TForm* form = GetParentForm(this)) {
      if (TButton* button =
              FindDialogButton(*form, key == u'\r' ? DialogButton::Default : DialogButton::Cancel)) {
        button->Click();
        return;
      }
    }
  }
  // The key is passed by reference, so TypeKey gets what the handler left: turning 'a' into 'A'
  // changes what the control handles.
  KeyPress(key);
  if (key == 0) return;
  TypeKey(key);
}

void TWinControl::KeyPress(rtl::Char& key) { Fire(OnKeyPress, this, key); }

void TWinControl::TypeKey(rtl::Char) {}

void TWinControl::DoEnter() { Fire(OnEnter, this); }

void TWinControl::DoExit() { Fire(OnExit, this); }

void TWinControl::Resize() { Fire(OnResize, this); }

void TWinControl::InsertControl(TControl& control) {
  // Nothing here looks for an existing entry, so the control must already be out of its former
  // parent's lists, and out of these.
  controls_.push_back(&control);
  control.parent_ = this;
  if (auto* window = dynamic_cast<TWinControl*>(&control)) {
    tabList_.push_back(window);
    // Only a top-level window keeps a focused control; the new top level keeps its own.
    window->focused_ = nullptr;
  }
  if (control.ParentFont()) control.InheritFont(Font());
  if (control.Align() != alNone) Realign();
  Invalidate();
}

void TWinControl::RemoveControl(TControl& control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), &control), controls_.end());
  tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), &control), tabList_.end());
  // Starts from this window's root, and the removed control still has its own children linked, so
  // a focus deep inside it is found too.
  ForgetFocusWithin(control);
  control.parent_ = nullptr;
  if (Destroying()) return;
  if (control.Align() != alNone) Realign();
  Invalidate();
}

void TWinControl::Resized(int oldWidth, int oldHeight) {
  // Say the width goes from 200 to 260, so dw is 60. A control at left 10 with width 50 gets width
  // 110 when anchored left and right, left 70 when anchored right only, and left 40 when anchored
  // to neither side.
  const int dw = Width() - oldWidth;
  const int dh = Height() - oldHeight;
  // Anchors keep the distances to the anchored edges; with neither edge of an axis anchored
  // the control keeps its relative place.
  for (TControl* control : std::vector<TControl*>(controls_)) {
    // Aligned children get their place from Realign below, so anchors do not apply to them.
    if (control->Align() != alNone) continue;
    const TAnchors anchors = control->Anchors();
    int left = control->Left();
    int top = control->Top();
    int width = control->Width();
    int height = control->Height();
    if (anchors.Contains(akRight)) {
      if (anchors.Contains(akLeft))
        width += dw;
      else
        left += dw;
    } else if (!anchors.Contains(akLeft)) {
      left += dw / 2;
    }
    if (anchors.Contains(akBottom)) {
      if (anchors.Contains(akTop))
        height += dh;
      else
        top += dh;
    } else if (!anchors.Contains(akTop)) {
      top += dh / 2;
    }
    control->SetBounds(left, top, width, height);
  }
  Realign();
  if (Created()) Resize();
}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  for (TControl* control : std::vector<TControl*>(controls_)) {
    if (control->ParentFont()) control->InheritFont(Font());
  }
}

void TWinControl::Realign() {
  // A call made while AlignControls is running is dropped, not queued, which stops recursion
  // through its SetBounds calls.
  if (aligning_) return;
  aligning_ = true;
  try {
    AlignControls();
  } catch (...) {
    // Without this reset one failed layout would block the later ones.
    aligning_ = false;
    throw;
  }
  aligning_ = false;
}

// Each band is cut from the rectangle the earlier ones left, so the order of the loops decides who
// gets the corners: top and bottom bands span the full width, left and right ones the height
// between them. In a 200 x 100 client area, a top child 20 high and a left child 50 wide leave
// alClient the place (50, 20) with size 150 x 80.
void TWinControl::AlignControls() {
  int left = 0;
  int top = 0;
  int right = ClientWidth();
  int bottom = ClientHeight();
  auto aligned = [this](TAlign align) {
    std::vector<TControl*> list;
    for (TControl* control : controls_) {
      if (control->Align() == align && control->Visible()) list.push_back(control);
    }
    // Controls nearer to the edge they align to come first; ties keep their order.
    std::stable_sort(list.begin(), list.end(), [align](const TControl* a, const TControl* b) {
      switch (align) {
        case alTop:
          return a->Top() < b->Top();
        case alBottom:
          return a->Top() + a->Height() > b->Top() + b->Height();
        case alLeft:
          return a->Left() < b->Left();
        case alRight:
          return a->Left() + a->Width() > b->Left() + b->Width();
        default:
          return false;
      }
    });
    return list;
  };
  for (TControl* control : aligned(alTop)) {
    control->SetBounds(left, top, std::max(right - left, 0), control->Height());
    top += control->Height();
  }
  for (TControl* control : aligned(alBottom)) {
    control->SetBounds(left, bottom - control->Height(), std::max(right - left, 0), control->Height());
    bottom -= control->Height();
  }
  for (TControl* control : aligned(alLeft)) {
    control->SetBounds(left, top, control->Width(), std::max(bottom - top, 0));
    left += control->Width();
  }
  for (TControl* control : aligned(alRight)) {
    control->SetBounds(right - control->Width(), top, control->Width(), std::max(bottom - top, 0));
    right -= control->Width();
  }
  // The rectangle is not reduced here, so several alClient children get the same place.
  for (TControl* control : aligned(alClient)) {
    control->SetBounds(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
  }
}

}  // namespace vcl
