#include "platform/vcl/handle_table.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/vcl/button.h"
#include "platform/vcl/form.h"
#include "platform/vcl/label.h"

using namespace vcl;

TEST(Handles, AreNonZeroDistinctAndMadeOnFirstUse) {
  auto form = rtl::CreateUnowned<TForm>();
  auto* label = rtl::Create<TLabel>(form.get());
  auto* button = rtl::Create<TButton>(form.get());
  EXPECT_FALSE(form->HandleAllocated());
  const HWND formHandle = form->Handle();
  EXPECT_TRUE(form->HandleAllocated());
  EXPECT_EQ(form->Handle(), formHandle);
  const std::set<HWND> handles{formHandle, label->Handle(), button->Handle()};
  EXPECT_EQ(handles.size(), 3u);
  EXPECT_FALSE(handles.contains(0));
  EXPECT_EQ(FindControl(formHandle), form.get());
  EXPECT_EQ(FindControl(button->Handle()), button);
  EXPECT_EQ(FindControl(0), nullptr);
}

TEST(Handles, OfAFreedControlFindNothingAndAreNotReused) {
  auto form = rtl::CreateUnowned<TForm>();
  auto* button = rtl::Create<TButton>(form.get());
  const HWND buttonHandle = button->Handle();
  const HWND formHandle = form->Handle();
  button->Free();
  EXPECT_EQ(FindControl(buttonHandle), nullptr);
  std::set<HWND> later;
  for (int i = 0; i < 50; ++i) later.insert(rtl::Create<TButton>(form.get())->Handle());
  EXPECT_FALSE(later.contains(buttonHandle));
  form.reset();
  EXPECT_EQ(FindControl(formHandle), nullptr);
}
