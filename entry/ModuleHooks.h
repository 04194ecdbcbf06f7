#pragma once
// Units that join the module later plug into its load and unload here. Each hook is a weak
// function: a unit linked into libCInsCalc.so defines it, and until one does it is absent (null)
// and the load and unload go on without it.

namespace entry {

// The lookup dialog (lookup/): created owned by the application after the process form, freed
// after the form. The unit keeps its own reference.
void CrearCaptura() __attribute__((weak));
void LiberarCaptura() __attribute__((weak));

// The progress monitor (progress/): stops its timer and lets go of the form's gauge and labels;
// runs before the process form is closed.
void FinalizarEstado() __attribute__((weak));

}  // namespace entry
