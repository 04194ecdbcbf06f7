#pragma once
// The root of the toolkit's class tree: what an event's Sender points to.
#include "platform/api.h"

namespace rtl {

class PLATFORM_API TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject();

  // The class's own name ("TButton"); a deriving class may give its own.
  virtual const char* ClassName() const noexcept { return "TObject"; }
};

}  // namespace rtl
