/*
 * Keeps a count of initialisations per thread: nested calls balance, a surplus CoUninitialize
 * leaves it at zero, and zero makes CheckCoInitialized throw.
 */
#include "platform/datasnap/apartment.h"

#include "platform/rtl/exceptions.h"

namespace datasnap {

namespace {
thread_local int initCount = 0;
}  // namespace

void CoInitialize() noexcept { ++initCount; }

void CoUninitialize() noexcept {
  if (initCount > 0) --initCount;
}

bool CoInitialized() noexcept { return initCount > 0; }

void CheckCoInitialized() {
  if (!CoInitialized()) throw rtl::EOleException(u"CoInitialize has not been called");
}

}  // namespace datasnap
