#pragma once
// A data module: a non-visual owner of data components, with creation and destruction events.
#include "platform/api.h"
#include "platform/rtl/component.h"
#include "platform/vcl/events.h"

namespace vcl {

class PLATFORM_API TDataModule : public rtl::TComponent {
 public:
  explicit TDataModule(rtl::TComponent* AOwner);
  const char* ClassName() const noexcept override { return "TDataModule"; }

  // Fires OnCreate (errors reach whoever created the module).
  void AfterConstruction() override;
  // Fires OnDestroy while the owned components still exist (errors go to the standard error
  // display).
  void BeforeDestruction() override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
};

}  // namespace vcl
