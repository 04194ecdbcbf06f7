#include "platform/vcl/data_module.h"

#include "platform/vcl/application.h"

namespace vcl {

TDataModule::TDataModule(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}

void TDataModule::AfterConstruction() {
  rtl::TComponent::AfterConstruction();
  Fire(OnCreate, this);
}

void TDataModule::BeforeDestruction() {
  try {
    Fire(OnDestroy, this);
  } catch (...) {
    Application()->HandleException(std::current_exception());
  }
  rtl::TComponent::BeforeDestruction();
}

}  // namespace vcl
