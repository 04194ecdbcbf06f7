#pragma once
// The sample gauge: a progress bar that shows how far Progress is between MinValue and
// MaxValue, with the percentage and a fill colour.
#include "platform/api.h"
#include "platform/vcl/border_style.h"
#include "platform/vcl/colors.h"
#include "platform/vcl/control.h"

namespace vcl {

enum TGaugeKind { gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle };

class PLATFORM_API TGauge : public TControl {
 public:
  explicit TGauge(rtl::TComponent* AOwner);
  VCL_CONTROL_CLASS(TGauge)

  int MinValue() const { return minValue_; }
  // EInvalidOperation "Value must be between ..." above MaxValue; Progress follows.
  void SetMinValue(int value);
  int MaxValue() const { return maxValue_; }
  // EInvalidOperation "Value must be between ..." below MinValue; Progress follows.
  void SetMaxValue(int value);
  int Progress() const { return progress_; }
  // Kept within MinValue .. MaxValue.
  void SetProgress(int value);
  void AddProgress(int value) { SetProgress(progress_ + value); }
  // Whole percent of the way from MinValue to MaxValue, truncated; 0 when they are equal.
  int PercentDone() const;

  TColor ForeColor() const { return foreColor_; }
  void SetForeColor(TColor color);
  TColor BackColor() const { return backColor_; }
  void SetBackColor(TColor color);
  TGaugeKind Kind() const { return kind_; }
  void SetKind(TGaugeKind kind);
  bool ShowText() const { return showText_; }
  void SetShowText(bool showText);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);

 private:
  int minValue_ = 0;
  int maxValue_ = 100;
  int progress_ = 0;
  TColor foreColor_ = clBlack;
  TColor backColor_ = clWhite;
  TGaugeKind kind_ = gkHorizontalBar;
  bool showText_ = true;
  TBorderStyle borderStyle_ = bsSingle;
};

}  // namespace vcl
