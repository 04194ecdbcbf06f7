#pragma once
// A scroll box: a container whose content may be larger than itself.
#include "platform/api.h"
#include "platform/vcl/border_style.h"
#include "platform/vcl/win_control.h"

namespace vcl {

class PLATFORM_API TScrollBox : public TWinControl {
 public:
  explicit TScrollBox(rtl::TComponent* AOwner);
  VCL_CONTROL_CLASS(TScrollBox)

  bool AutoScroll() const { return autoScroll_; }
  void SetAutoScroll(bool autoScroll) { autoScroll_ = autoScroll; }
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);

 private:
  bool autoScroll_ = true;
  TBorderStyle borderStyle_ = bsSingle;
};

}  // namespace vcl
