// The monitor with its real pauses and timer: after a refresh it polls again by itself 10
// seconds later, and each remote poll holds the UI thread for 1332 ms.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/vcl/application.h"
#include "progress/monitor_fixture.h"

using namespace progress_test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

class MonitorRealTimer : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    SetMonitorClock(nullptr);
  }
};

TEST_F(MonitorRealTimer, PollsAgainTenSecondsAfterARefresh) {
  Serve({{}});
  InicializarEstado(gauge.get(), 250, info.get(), time.get(), item.get(), nullptr, false);

  const auto clicked = Clock::now();
  RefrescarEstado(connection.get(), 1, 77, gauge.get(), info.get(), time.get(), item.get(), 46000.0, nullptr,
                  u"");
  const auto armed = Clock::now();
  EXPECT_GE(armed - clicked, 1332ms) << "two pauses of 666 ms";
  EXPECT_EQ(item->Caption(), u"10 de 250");

  RegistryRow later;
  later.nroRegi = 20;
  Serve({later});
  ASSERT_NE(EstadoActual()->FTimer, nullptr);
  EXPECT_TRUE(EstadoActual()->FTimer->Enabled());
  EXPECT_EQ(EstadoActual()->FTimer->Interval(), 10000u);
  // The limit is reached only when the timer never ticks.
  const bool polled =
      vcl::Application()->WaitForWork([&] { return item->Caption() == u"20 de 250"; }, armed + 60s);
  ASSERT_TRUE(polled) << "waited for the automatic poll";
  // Never earlier than its interval; the tick's poll ends with its own two pauses.
  EXPECT_GE(Clock::now() - armed, 10s);
  EXPECT_EQ(log->callsOf(u"DtsPGnRgpro").size(), 2u);
  FinalizarEstado();
}

}  // namespace
