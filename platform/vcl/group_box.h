#pragma once
// A group box: a frame with a caption around related controls.
#include "platform/api.h"
#include "platform/vcl/win_control.h"

namespace vcl {

class PLATFORM_API TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(rtl::TComponent* AOwner);
  VCL_CONTROL_CLASS(TGroupBox)
};

}  // namespace vcl
