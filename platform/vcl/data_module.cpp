/*
 * Runs OnCreate after the base class's own step and OnDestroy before it; a failing OnDestroy
 * handler is reported, so teardown still goes on.
 */
#include "platform/vcl/data_module.h"

#include "platform/vcl/application.h"

namespace vcl {

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) {}

void TDataModule::AfterConstruction() {
  TComponent::AfterConstruction();
  Fire(OnCreate, this);
}

void TDataModule::BeforeDestruction() {
  try {
    Fire(OnDestroy, this);
  } catch (...) {
    Application()->HandleException(std::current_exception());
  }
  TComponent::BeforeDestruction();
}

}  // namespace vcl
