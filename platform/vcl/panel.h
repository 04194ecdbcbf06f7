#pragma once
// A panel: a framed container with an optional caption.
#include "platform/api.h"
#include "platform/vcl/border_style.h"
#include "platform/vcl/win_control.h"

namespace vcl {

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class PLATFORM_API TPanel : public TWinControl {
 public:
  explicit TPanel(rtl::TComponent* AOwner);
  VCL_CONTROL_CLASS(TPanel)

  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut bevel);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut bevel);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);

 private:
  TBevelCut bevelOuter_ = bvRaised;
  TBevelCut bevelInner_ = bvNone;
  TBorderStyle borderStyle_ = bsNone;
  TAlignment alignment_ = taCenter;
};

}  // namespace vcl
