#pragma once
// The thread rule of remote-server connections: a thread initialises its apartment before it
// opens one, and a connection belongs to the thread that opened it.
#include "platform/api.h"

namespace datasnap {

// Initialises the calling thread's apartment; calls nest, each CoInitialize wants its own
// CoUninitialize.
PLATFORM_API void CoInitialize() noexcept;
// Ends one CoInitialize of the calling thread; without one it does nothing. Connections of
// this thread that are still open fail on their next use until the thread initialises again.
PLATFORM_API void CoUninitialize() noexcept;
// The calling thread is initialised.
PLATFORM_API bool CoInitialized() noexcept;
// Raises EOleException "CoInitialize has not been called" unless the calling thread is
// initialised.
PLATFORM_API void CheckCoInitialized();

// Initialises the calling thread for the scope's life.
class PLATFORM_API TCoInitializer {
 public:
  TCoInitializer() noexcept { CoInitialize(); }
  TCoInitializer(const TCoInitializer&) = delete;
  TCoInitializer& operator=(const TCoInitializer&) = delete;
  ~TCoInitializer() { CoUninitialize(); }
};

}  // namespace datasnap
