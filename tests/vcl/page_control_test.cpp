#include "platform/vcl/page_control.h"

#include <gtest/gtest.h>

#include "platform/vcl/edit.h"
#include "platform/vcl/form.h"

using namespace vcl;

namespace {

class PageControlTest : public ::testing::Test {
 protected:
  PageControlTest() {
    pages->SetParent(form.get());
    for (const char16_t* name : {u"TbsRegistros", u"TbsProgreso", u"TbsOtra"}) {
      auto* sheet = rtl::Create<TTabSheet>(form.get());
      sheet->SetName(name);
      sheet->SetPageControl(pages);
    }
    pages->OnChange = [this](rtl::TObject*) { ++changes; };
  }
  TTabSheet* Sheet(int i) { return pages->Pages(i); }

  rtl::ComponentPtr<TForm> form = rtl::CreateUnowned<TForm>();
  TPageControl* pages = rtl::Create<TPageControl>(form.get());
  int changes = 0;
};

}  // namespace

TEST_F(PageControlTest, FirstPageStartsActiveAndOnlyTheActivePageIsVisible) {
  EXPECT_EQ(pages->ActivePage(), Sheet(0));
  EXPECT_TRUE(Sheet(0)->Visible());
  EXPECT_FALSE(Sheet(1)->Visible());
  pages->SetActivePage(Sheet(1));
  EXPECT_FALSE(Sheet(0)->Visible());
  EXPECT_TRUE(Sheet(1)->Visible());
  EXPECT_EQ(pages->ActivePageIndex(), 1);
  EXPECT_EQ(changes, 0);  // by program
}

TEST_F(PageControlTest, UserChoiceFiresChangeUnlessRefused) {
  Sheet(2)->UserClick();
  EXPECT_EQ(pages->ActivePage(), Sheet(2));
  EXPECT_EQ(changes, 1);
  Sheet(2)->UserClick();  // already active
  EXPECT_EQ(changes, 1);
  pages->OnChanging = [](rtl::TObject*, bool& allow) { allow = false; };
  pages->SelectPage(Sheet(0));
  EXPECT_EQ(pages->ActivePage(), Sheet(2));
  EXPECT_EQ(changes, 1);
}

TEST_F(PageControlTest, HidingTheActiveTabActivatesTheTabInItsPlace) {
  struct Case {
    int active;
    std::vector<int> alreadyHidden;
    int expected;  // -1: none
  };
  const Case cases[] = {
      {1, {}, 2},       // the next visible tab
      {2, {}, 1},       // the last: the one before it
      {0, {1}, 2},      // skips hidden tabs
      {1, {0, 2}, -1},  // no visible tab is left
  };
  for (const Case& c : cases) {
    // The case before leaves tabs hidden, so all three are shown again before the active page is
    // chosen.
    for (int i = 0; i < 3; ++i) Sheet(i)->SetTabVisible(true);
    pages->SetActivePage(Sheet(c.active));
    // These tabs are inactive when hidden, so the active page stays put until the next step hides
    // its own tab.
    for (int i : c.alreadyHidden) Sheet(i)->SetTabVisible(false);
    Sheet(c.active)->SetTabVisible(false);
    EXPECT_EQ(pages->ActivePageIndex(), c.expected) << "active " << c.active;
  }
  EXPECT_EQ(changes, 0);
}

TEST_F(PageControlTest, HiddenTabKeepsItsPageUsableByProgram) {
  Sheet(1)->SetTabVisible(false);
  EXPECT_EQ(Sheet(1)->TabIndex(), -1);
  // Tab indexes count only visible tabs: with the middle one hidden, page 2 has tab 1.
  EXPECT_EQ(Sheet(2)->TabIndex(), 1);
  pages->SetActivePage(Sheet(1));  // the progress tab: shown, then hidden again after the run
  EXPECT_EQ(pages->ActivePage(), Sheet(1));
  Sheet(1)->SetTabVisible(true);
  EXPECT_EQ(pages->ActivePage(), Sheet(1));
}

TEST_F(PageControlTest, FocusOnAPageThatGoesAwayIsDropped) {
  auto* edit = rtl::Create<TEdit>(form.get());
  edit->SetParent(Sheet(0));
  edit->SetFocus();
  pages->SetActivePage(Sheet(1));
  EXPECT_FALSE(edit->Focused());
  EXPECT_FALSE(edit->CanFocus());
}

TEST_F(PageControlTest, FreedPageLeavesThePageControl) {
  pages->SetActivePage(Sheet(1));
  Sheet(1)->Free();
  EXPECT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(pages->ActivePage(), Sheet(1));  // was TbsOtra, now at index 1
  EXPECT_EQ(pages->ActivePage()->Name(), u"TbsOtra");
  // An index past the end means the last place: with two pages left, 5 puts the sheet at index 1.
  Sheet(0)->SetPageIndex(5);
  EXPECT_EQ(Sheet(1)->Name(), u"TbsRegistros");
}
