#include "platform/vcl/page_control.h"

#include <algorithm>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace vcl {

namespace {

constexpr int kSideMargin = 4;
constexpr int kTabHeight = 24;

}  // namespace

TTabSheet::TTabSheet(rtl::TComponent* AOwner) : TWinControl(AOwner) {}

TTabSheet::~TTabSheet() {
  // Leaves the list first, so the control keeps no pointer to a freed sheet.
  if (pageControl_ != nullptr) pageControl_->RemovePage(*this);
}

void TTabSheet::SetPageControl(TPageControl* pageControl) {
  if (pageControl == pageControl_) return;
  if (pageControl_ != nullptr) pageControl_->RemovePage(*this);
  if (pageControl != nullptr) pageControl->InsertPage(*this);
}

int TTabSheet::PageIndex() const {
  if (pageControl_ == nullptr) return -1;
  const auto& pages = pageControl_->pages_;
  return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetPageIndex(int index) {
  if (pageControl_ == nullptr) return;
  auto& pages = pageControl_->pages_;
  pages.erase(std::find(pages.begin(), pages.end(), this));
  // Clamped after the erase, so index is the final position. Moving A in A, B, C to 9 leaves B, C,
  // clamps to 2 and gives B, C, A.
  index = std::clamp(index, 0, static_cast<int>(pages.size()));
  pages.insert(pages.begin() + index, this);
  pageControl_->Invalidate();
}

// Counts only the visible tabs ahead of this one: with A hidden in A, B, C, C has page index 2 but
// tab index 1.
int TTabSheet::TabIndex() const {
  if (pageControl_ == nullptr || !tabVisible_) return -1;
  int index = 0;
  for (const TTabSheet* page : pageControl_->pages_) {
    if (page == this) return index;
    if (page->tabVisible_) ++index;
  }
  return -1;
}

void TTabSheet::SetTabVisible(bool visible) {
  if (visible == tabVisible_) return;
  TTabSheet* successor = nullptr;
  if (!visible && pageControl_ != nullptr && pageControl_->activePage_ == this) {
    successor = pageControl_->Successor(*this);
  }
  tabVisible_ = visible;
  if (pageControl_ != nullptr) {
    // A null successor leaves no page active. Making a tab visible again does not activate its
    // page.
    if (!visible && pageControl_->activePage_ == this) pageControl_->SetActivePage(successor);
    pageControl_->Invalidate();
  }
}

void TTabSheet::UserClick() {
  if (pageControl_ != nullptr) pageControl_->SelectPage(this);
}

TPageControl::TPageControl(rtl::TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 289, 193);
  SetTabStop(true);
}

TPageControl::~TPageControl() {
  // Cuts the back pointers, so sheets destroyed later do not call RemovePage on a control that is
  // gone.
  for (TTabSheet* page : pages_) page->pageControl_ = nullptr;
  pages_.clear();
  activePage_ = nullptr;
}

TTabSheet* TPageControl::Pages(int index) const {
  if (index < 0 || index >= PageCount()) {
    throw rtl::EListError(u"List index out of bounds (" + rtl::FromUtf8(std::to_string(index)) + u")");
  }
  return pages_[static_cast<std::size_t>(index)];
}

void TPageControl::SetActivePage(TTabSheet* page) {
  // A page of another control counts as null, which clears the active page.
  if (page != nullptr && page->pageControl_ != this) page = nullptr;
  if (page == activePage_) return;
  TTabSheet* previous = activePage_;
  activePage_ = page;
  if (page != nullptr) page->Show();
  if (previous != nullptr) previous->Hide();
  Invalidate();
}

void TPageControl::SetActivePageIndex(int index) {
  SetActivePage(index >= 0 && index < PageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr);
}

void TPageControl::SelectPage(TTabSheet* page) {
  if (page == nullptr || page->pageControl_ != this || page == activePage_) return;
  bool allowChange = true;
  Fire(OnChanging, this, allowChange);
  if (!allowChange) return;
  SetActivePage(page);
  Fire(OnChange, this);
}

void TPageControl::AlignControls() {
  for (TTabSheet* page : pages_) PlacePage(*page);
  TWinControl::AlignControls();
}

void TPageControl::PlacePage(TTabSheet& page) {
  // Leaves room for the tabs above and a margin on the other sides: a control of 289 by 193 gives
  // a page of 281 by 165. A control too small gives 0, not a negative size.
  page.SetBounds(kSideMargin, kTabHeight, std::max(Width() - 2 * kSideMargin, 0),
                 std::max(Height() - kTabHeight - kSideMargin, 0));
}

void TPageControl::InsertPage(TTabSheet& page) {
  pages_.push_back(&page);
  page.pageControl_ = this;
  page.SetParent(this);
  PlacePage(page);
  // A new page stays hidden unless it is the first.
  if (activePage_ == nullptr) {
    activePage_ = &page;
    page.Show();
  } else {
    page.Hide();
  }
  Invalidate();
}

void TPageControl::RemovePage(TTabSheet& page) {
  // Must be found while the page is still in the list, because Successor searches from its
  // position.
  TTabSheet* successor = activePage_ == &page ? Successor(page) : activePage_;
  pages_.erase(std::remove(pages_.begin(), pages_.end(), &page), pages_.end());
  page.pageControl_ = nullptr;
  // Cleared so that SetActivePage neither hides the page being removed nor returns early when the
  // active page stays the same. A control being destroyed only stores the pointer and shows
  // nothing.
  activePage_ = nullptr;
  if (successor != nullptr && !Destroying())
    SetActivePage(successor);
  else
    activePage_ = successor;
  if (!page.Destroying() && page.Parent() == this) page.SetParent(nullptr);
}

// Prefers the nearest visible tab after the page, then the nearest before it: in A, B, C, leaving
// B gives C, or A when C is hidden. Null when no other tab is visible.
TTabSheet* TPageControl::Successor(const TTabSheet& page) const {
  const auto it = std::find(pages_.begin(), pages_.end(), &page);
  for (auto next = it == pages_.end() ? pages_.end() : it + 1; next != pages_.end(); ++next) {
    if ((*next)->tabVisible_) return *next;
  }
  // The reverse iterator made from it starts at the element just before it, so the page itself is
  // not considered.
  for (auto previous = std::make_reverse_iterator(it); previous != pages_.rend(); ++previous) {
    if ((*previous)->tabVisible_) return *previous;
  }
  return nullptr;
}

}  // namespace vcl
