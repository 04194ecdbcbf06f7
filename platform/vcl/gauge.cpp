#include "platform/vcl/gauge.h"

#include <algorithm>
#include <climits>
#include <string>

#include "platform/rtl/utf.h"
#include "platform/vcl/exceptions.h"

namespace vcl {

namespace {

[[noreturn]] void RaiseOutOfRange(long long low, long long high) {
  throw EInvalidOperation(u"Value must be between " + rtl::FromUtf8(std::to_string(low)) + u" and " +
                          rtl::FromUtf8(std::to_string(high)));
}

}  // namespace

TGauge::TGauge(rtl::TComponent* AOwner) : TControl(AOwner) { SetBounds(0, 0, 100, 100); }

// A refused value throws before anything is stored. To move the range from 0..100 to 200..300,
// raise the maximum first: a minimum of 200 is refused while the maximum is still 100.
void TGauge::SetMinValue(int value) {
  if (value == minValue_) return;
  if (value > maxValue_)
    RaiseOutOfRange(-static_cast<long long>(INT_MAX), static_cast<long long>(maxValue_) - 1);
  minValue_ = value;
  if (progress_ < value) progress_ = value;
  Refresh();
}

void TGauge::SetMaxValue(int value) {
  if (value == maxValue_) return;
  if (value < minValue_) RaiseOutOfRange(static_cast<long long>(minValue_) + 1, INT_MAX);
  maxValue_ = value;
  if (progress_ > value) progress_ = value;
  Refresh();
}

void TGauge::SetProgress(int value) {
  // Taken before progress_ moves. In a range of 0..1000, going from 500 to 504 stays at 50
  // percent, so nothing is repainted; 510 gives 51 and is.
  const int percentBefore = PercentDone();
  value = std::clamp(value, minValue_, maxValue_);
  if (value == progress_) return;
  progress_ = value;
  // Only a change the user can see is repainted.
  if (PercentDone() != percentBefore) Refresh();
}

int TGauge::PercentDone() const {
  // Widened before subtracting, as the span between two ints may not fit an int. With 0..3 and
  // progress 2, 66.67 is cut to 66.
  const long long range = static_cast<long long>(maxValue_) - minValue_;
  if (range == 0) return 0;
  return static_cast<int>((static_cast<double>(static_cast<long long>(progress_) - minValue_) * 100.0) /
                          static_cast<double>(range));
}

void TGauge::SetForeColor(TColor color) {
  if (color == foreColor_) return;
  foreColor_ = color;
  Refresh();
}

void TGauge::SetBackColor(TColor color) {
  if (color == backColor_) return;
  backColor_ = color;
  Refresh();
}

void TGauge::SetKind(TGaugeKind kind) {
  if (kind == kind_) return;
  kind_ = kind;
  Refresh();
}

void TGauge::SetShowText(bool showText) {
  if (showText == showText_) return;
  showText_ = showText;
  Refresh();
}

void TGauge::SetBorderStyle(TBorderStyle style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  Refresh();
}

}  // namespace vcl
