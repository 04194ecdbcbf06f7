#include "platform/vcl/gauge.h"

#include <gtest/gtest.h>

#include "platform/vcl/exceptions.h"
#include "platform/vcl/form.h"
#include "vcl/recording_presenter.h"

using namespace vcl;

TEST(Gauge, ProgressStaysWithinItsRange) {
  auto gauge = rtl::CreateUnowned<TGauge>();
  gauge->SetMaxValue(250);
  gauge->SetProgress(300);
  EXPECT_EQ(gauge->Progress(), 250);
  gauge->SetProgress(-5);
  EXPECT_EQ(gauge->Progress(), 0);
  gauge->SetProgress(200);
  gauge->SetMaxValue(150);
  EXPECT_EQ(gauge->Progress(), 150);
  gauge->SetMinValue(10);
  gauge->SetProgress(0);
  EXPECT_EQ(gauge->Progress(), 10);
  gauge->AddProgress(5);
  EXPECT_EQ(gauge->Progress(), 15);
}

TEST(Gauge, PercentDoneIsTruncatedAndZeroForAnEmptyRange) {
  auto gauge = rtl::CreateUnowned<TGauge>();
  struct Case {
    int min, max, progress, percent;
  };
  for (const Case c : {Case{0, 250, 125, 50}, Case{0, 3, 2, 66}, Case{0, 300, 299, 99}, Case{10, 20, 15, 50},
                       Case{0, 0, 0, 0}, Case{-100, 100, 0, 50}}) {
    gauge->SetMinValue(-1000);
    gauge->SetMaxValue(c.max);
    gauge->SetMinValue(c.min);
    gauge->SetProgress(c.progress);
    EXPECT_EQ(gauge->PercentDone(), c.percent) << c.min << ".." << c.max << " at " << c.progress;
  }
}

TEST(Gauge, RangeThatWouldCrossIsRefused) {
  auto gauge = rtl::CreateUnowned<TGauge>();
  gauge->SetMaxValue(50);
  try {
    gauge->SetMinValue(51);
    FAIL() << "minimum above maximum accepted";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), u"Value must be between -2147483647 and 49");
  }
  EXPECT_THROW(gauge->SetMaxValue(-1), EInvalidOperation);
  EXPECT_EQ(gauge->MinValue(), 0);
  EXPECT_EQ(gauge->MaxValue(), 50);
  gauge->SetMaxValue(0);  // an empty range is allowed
  EXPECT_EQ(gauge->MaxValue(), 0);
}

TEST(Gauge, VisibleChangesRepaintAtOnce) {
  vcl_test::RecordingPresenter presenter;
  auto form = rtl::CreateUnowned<TForm>();
  auto* gauge = rtl::Create<TGauge>(form.get());
  gauge->SetParent(form.get());
  gauge->SetMaxValue(1000);
  const HWND handle = gauge->Handle();
  gauge->SetProgress(5);  // still 0 %: nothing to redraw
  EXPECT_TRUE(presenter.repaints.empty());
  gauge->SetProgress(10);
  gauge->SetForeColor(RGB(0, 255, 0));
  EXPECT_EQ(presenter.repaints, (std::vector<HWND>{handle, handle}));
  EXPECT_EQ(gauge->ForeColor(), 0x00FF00);
}
