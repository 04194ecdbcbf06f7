// The monitor's part in the module's unload: it stops polling and lets go of the form's gauge
// and labels before the form is freed.
#include "entry/ModuleHooks.h"
#include "progress/UEstProc.h"

namespace entry {

void FinalizarEstado() {
  ::FinalizarEstado();
  ::LiberarEstado();
}

}  // namespace entry
