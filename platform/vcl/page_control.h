#pragma once
// A page control and its pages (tab sheets). Only the active page is visible; a page whose
// tab is hidden can still be made active by program. OnChange fires only when the user
// picks a tab.
#include <functional>
#include <vector>

#include "platform/api.h"
#include "platform/vcl/win_control.h"

namespace vcl {

class TPageControl;

class PLATFORM_API TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(rtl::TComponent* AOwner);
  ~TTabSheet() override;
  VCL_CONTROL_CLASS(TTabSheet)

  TPageControl* PageControl() const { return pageControl_; }
  // Moves the page into a page control (also its parent), as its last page; nullptr takes
  // it out.
  void SetPageControl(TPageControl* pageControl);
  // Position among the pages; -1 outside a page control.
  int PageIndex() const;
  void SetPageIndex(int index);
  // Position among the visible tabs; -1 when the tab is hidden.
  int TabIndex() const;
  bool TabVisible() const { return tabVisible_; }
  // Hiding the tab of the active page activates the tab that takes its place (the next
  // visible one, else the last), or no page.
  void SetTabVisible(bool visible);

  // A user's click on the tab: the page control changes to this page as the user would.
  void UserClick() override;

 private:
  friend class TPageControl;
  TPageControl* pageControl_ = nullptr;
  bool tabVisible_ = true;
};

using TTabChangingEvent = std::function<void(rtl::TObject* Sender, bool& AllowChange)>;

class PLATFORM_API TPageControl : public TWinControl {
 public:
  explicit TPageControl(rtl::TComponent* AOwner);
  ~TPageControl() override;
  VCL_CONTROL_CLASS(TPageControl)

  int PageCount() const { return static_cast<int>(pages_.size()); }
  // EListError for an index outside 0 .. PageCount() - 1.
  TTabSheet* Pages(int index) const;
  TTabSheet* ActivePage() const { return activePage_; }
  // By program: no OnChanging or OnChange. nullptr or a page of another control: no page.
  void SetActivePage(TTabSheet* page);
  int ActivePageIndex() const { return activePage_ != nullptr ? activePage_->PageIndex() : -1; }
  // An index outside the pages activates no page.
  void SetActivePageIndex(int index);

  // The user picks a page: OnChanging may refuse, then the page activates and OnChange
  // fires. Nothing happens for the active page.
  void SelectPage(TTabSheet* page);

  TTabChangingEvent OnChanging;
  TNotifyEvent OnChange;

 protected:
  // Pages fill the area inside the tabs: 4 pixels from the sides and the bottom, 24 from
  // the top.
  void AlignControls() override;

 private:
  friend class TTabSheet;
  void InsertPage(TTabSheet& page);
  void RemovePage(TTabSheet& page);
  // The visible tab that takes the place of page when it disappears; nullptr when none.
  TTabSheet* Successor(const TTabSheet& page) const;
  void PlacePage(TTabSheet& page);

  std::vector<TTabSheet*> pages_;
  TTabSheet* activePage_ = nullptr;
};

}  // namespace vcl
