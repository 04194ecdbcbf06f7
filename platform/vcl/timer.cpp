#include "platform/vcl/timer.h"

#include <chrono>

#include "platform/vcl/application.h"
#include "platform/vcl/message_loop.h"

namespace vcl {

TTimer::TTimer(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) { Restart(); }

TTimer::~TTimer() { Stop(); }

void TTimer::SetInterval(unsigned milliseconds) {
  if (milliseconds == interval_) return;
  interval_ = milliseconds;
  Restart();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Restart();
}

void TTimer::Stop() {
  if (timerId_ == 0) return;
  Application()->Loop().removeTimer(timerId_);
  timerId_ = 0;
}

void TTimer::Restart() {
  Stop();
  if (!enabled_ || interval_ == 0) return;
  // The loop drops the tick before this object goes (Stop in the destructor), and Fire
  // copies the handler, so a handler may free its own timer.
  timerId_ =
      Application()->Loop().addTimer(std::chrono::milliseconds(interval_), [this] { Fire(OnTimer, this); });
}

}  // namespace vcl
