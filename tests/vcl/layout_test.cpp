// Bounds follow the parent's size through anchors and alignment.
#include <gtest/gtest.h>

#include "platform/vcl/button.h"
#include "platform/vcl/form.h"
#include "platform/vcl/page_control.h"
#include "platform/vcl/panel.h"

using namespace vcl;

namespace {

// Position and size as one value: the defaulted equality lets a single EXPECT_EQ check all four
// numbers.
struct Bounds {
  int left, top, width, height;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

Bounds Of(const TControl& c) { return {c.Left(), c.Top(), c.Width(), c.Height()}; }

}  // namespace

TEST(Layout, FormClientAreaIsTheFormLessItsBorder) {
  auto form = rtl::CreateUnowned<TForm>();
  form->SetClientWidth(648);
  form->SetClientHeight(517);
  EXPECT_EQ(form->ClientWidth(), 648);
  EXPECT_EQ(form->ClientHeight(), 517);
  EXPECT_GT(form->Width(), 648);
  form->SetBorderStyle(bsNone);
  EXPECT_EQ(form->ClientWidth(), 648);
  EXPECT_EQ(form->Width(), 648);
  EXPECT_EQ(form->Height(), 517);
}

TEST(Layout, AnchorsKeepTheDistancesToTheAnchoredEdges) {
  auto panel = rtl::CreateUnowned<TPanel>();
  panel->SetBounds(0, 0, 400, 300);
  struct Case {
    TAnchors anchors;
    Bounds after;
  };
  const Case cases[] = {
      {{akLeft, akTop}, {10, 20, 100, 50}},
      {{akLeft, akTop, akRight}, {10, 20, 200, 50}},
      {{akTop, akRight}, {110, 20, 100, 50}},
      {{akLeft, akTop, akRight, akBottom}, {10, 20, 200, 100}},
      {{akLeft, akBottom}, {10, 70, 100, 50}},
      {{akTop}, {60, 20, 100, 50}},  // neither horizontal edge: keeps its relative place
  };
  for (const Case& c : cases) {
    panel->SetBounds(0, 0, 400, 300);
    auto* child = rtl::Create<TButton>(panel.get());
    child->SetParent(panel.get());
    child->SetBounds(10, 20, 100, 50);
    child->SetAnchors(c.anchors);
    panel->SetBounds(0, 0, 500, 350);
    EXPECT_EQ(Of(*child), c.after) << "anchors " << c.anchors.Bits();
    child->Free();
  }
}

TEST(Layout, AlignedControlsShareTheClientAreaInOrder) {
  auto panel = rtl::CreateUnowned<TPanel>();
  panel->SetBounds(0, 0, 400, 300);
  auto add = [&](TAlign align, int size) {
    auto* child = rtl::Create<TPanel>(panel.get());
    child->SetBounds(0, 0, size, size);
    child->SetParent(panel.get());
    child->SetAlign(align);
    return child;
  };
  auto* top = add(alTop, 40);
  auto* bottom = add(alBottom, 30);
  auto* left = add(alLeft, 50);
  auto* client = add(alClient, 10);
  auto* right = add(alRight, 60);
  EXPECT_EQ(Of(*top), (Bounds{0, 0, 400, 40}));
  EXPECT_EQ(Of(*bottom), (Bounds{0, 270, 400, 30}));
  EXPECT_EQ(Of(*left), (Bounds{0, 40, 50, 230}));
  EXPECT_EQ(Of(*right), (Bounds{340, 40, 60, 230}));
  EXPECT_EQ(Of(*client), (Bounds{50, 40, 290, 230}));

  panel->SetBounds(0, 0, 500, 400);
  EXPECT_EQ(Of(*client), (Bounds{50, 40, 390, 330}));
  top->Hide();
  EXPECT_EQ(Of(*client), (Bounds{50, 0, 390, 370}));
}

TEST(Layout, ResizeFiresOnlyOnceCreatedAndOnlyForAChangeOfSize) {
  int resizes = 0;
  struct Sized : TForm {
    Sized(rtl::TComponent* owner, int& count) : TForm(owner) {
      OnResize = [&count](rtl::TObject*) { ++count; };
      SetClientWidth(648);  // during construction: no event yet
    }
  };
  auto form = rtl::CreateUnowned<Sized>(resizes);
  EXPECT_EQ(resizes, 0);
  form->SetLeft(30);
  EXPECT_EQ(resizes, 0);
  form->SetWidth(700);
  EXPECT_EQ(resizes, 1);
  form->Show();  // the first show lays the window out once more
  EXPECT_EQ(resizes, 2);
}

TEST(Layout, TabSheetsFillThePageControlInsideItsTabs) {
  auto form = rtl::CreateUnowned<TForm>();
  auto* pages = rtl::Create<TPageControl>(form.get());
  pages->SetParent(form.get());
  pages->SetBounds(16, 92, 609, 245);
  auto* sheet = rtl::Create<TTabSheet>(form.get());
  sheet->SetPageControl(pages);
  auto* button = rtl::Create<TButton>(form.get());
  button->SetParent(sheet);
  button->SetBounds(246, 147, 94, 29);
  EXPECT_EQ(sheet->Width(), 601);
  EXPECT_EQ(sheet->Height(), 217);
  // The process form centres its refresh button in the tab from its resize handler.
  form->OnResize = [&](rtl::TObject*) { button->SetLeft((sheet->Width() - button->Width()) / 2); };
  form->SetWidth(form->Width() + 1);
  EXPECT_EQ(button->Left(), 253);
  pages->SetAnchors({akLeft, akTop, akRight});
  form->SetWidth(form->Width() + 100);
  EXPECT_EQ(sheet->Width(), 701);
  EXPECT_EQ(button->Left(), 303);
}
