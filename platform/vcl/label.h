#pragma once
// A label: text drawn on its parent; it takes no focus and no keys.
#include "platform/api.h"
#include "platform/vcl/control.h"

namespace vcl {

class PLATFORM_API TLabel : public TControl {
 public:
  explicit TLabel(rtl::TComponent* AOwner);
  VCL_CONTROL_CLASS(TLabel)

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  // Stored for the host; a headless label does not measure its text.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize) { autoSize_ = autoSize; }
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wordWrap);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);

 private:
  TAlignment alignment_ = taLeftJustify;
  bool autoSize_ = true;
  bool wordWrap_ = false;
  bool transparent_ = false;
};

}  // namespace vcl
