#pragma once
// A timer driven by the UI thread's message loop: OnTimer fires there, only while the loop
// runs (ProcessMessages and the waits count), and ticks missed while it was busy merge into
// one. Setting Enabled or Interval to a new value restarts the countdown.
#include "platform/api.h"
#include "platform/rtl/component.h"
#include "platform/vcl/events.h"

namespace vcl {

class PLATFORM_API TTimer : public rtl::TComponent {
 public:
  explicit TTimer(rtl::TComponent* AOwner);
  ~TTimer() override;
  const char* ClassName() const noexcept override { return "TTimer"; }

  // In milliseconds; 0 fires no events.
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned milliseconds);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // An error of the handler goes to the standard error display; the timer keeps running.
  TNotifyEvent OnTimer;

 private:
  void Restart();
  void Stop();

  unsigned interval_ = 1000;
  bool enabled_ = true;
  std::uint64_t timerId_ = 0;
};

}  // namespace vcl
