// The progress monitor: starting texts, what a poll draws, the colour rule, local mode and the
// module's single instance. Pauses and the local clock are recorded, not waited.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/rtl/numbers.h"
#include "platform/rtl/utf.h"
#include "platform/vcl/colors.h"
#include "progress/monitor_fixture.h"

using namespace progress_test;
using namespace std::chrono_literals;

namespace {

// Red is the low byte and green the next one, with blue at 0: Colour(2, 255) is 2 + 65280 = 65282.
constexpr vcl::TColor Colour(int red, int green) { return red + 256 * green; }

// One hour, five minutes and seven seconds as a date-time span.
constexpr double kHourFiveSeven = (3600.0 + 300.0 + 7.0) / 86400.0;

// Each case starts from stale texts and a gauge at 900 of 1000, so a value that Inicializar failed
// to reset would show up.
TEST_F(MonitorTest, InitialiseResetsLabelsGaugeAndColour) {
  struct Case {
    rtl::Integer count;
    // The step is 510 divided by the count, 510 being two ranges of 255: 510 / 250 = 2.04. A count
    // of 0 gives a step of 0 instead of a division by zero.
    double colourStep;
  } cases[] = {{250, 2.04}, {1, 510.0}, {0, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    TEstTimer monitor;
    info->SetCaption(u"viejo");
    gauge->SetMaxValue(1000);
    gauge->SetProgress(900);
    monitor.Inicializar(gauge.get(), c.count, info.get(), time.get(), item.get(), step.get(), false);
    EXPECT_EQ(info->Caption(), u"");
    EXPECT_EQ(time->Caption(), u"0D:0H:0M:0S");
    EXPECT_EQ(item->Caption(), u"0 de " + rtl::IntToStr(c.count));
    EXPECT_EQ(step->Caption(), u"Procesando...");
    EXPECT_EQ(gauge->MaxValue(), c.count);
    EXPECT_EQ(gauge->Progress(), 0);
    EXPECT_EQ(gauge->ForeColor(), Colour(0, 255));
    EXPECT_DOUBLE_EQ(monitor.FPasosDeColor, c.colourStep);
    EXPECT_EQ(monitor.FCodEmpl, 0);
    EXPECT_FALSE(monitor.FTimer->Enabled());
    EXPECT_TRUE(log->calls().empty()) << "initialising polls nothing";
  }
}

TEST_F(MonitorTest, ARemotePollDrawsTheRowAndArmsTheTimer) {
  Serve({{}});
  // The elapsed time is 3907.9 seconds; the label must show 7 seconds, so the fraction is cut off,
  // not rounded up.
  script->serverClock = 46000.0 + kHourFiveSeven + 0.9 / 86400.0;
  TEstTimer monitor;
  monitor.Inicializar(gauge.get(), 250, info.get(), time.get(), item.get(), nullptr, false);
  Refresh(monitor, 46000.0);

  EXPECT_EQ(info->Caption(), u"1001 ANA PÉREZ");
  // A poll ends the time with a full stop, which the starting text does not have.
  EXPECT_EQ(time->Caption(), u"0D:1H:5M:7S.");
  EXPECT_EQ(item->Caption(), u"10 de 250");
  EXPECT_EQ(gauge->Progress(), 10);
  EXPECT_EQ(monitor.FCodEmpl, 1001);
  EXPECT_TRUE(monitor.FTimer->Enabled());
  EXPECT_EQ(monitor.FTimer->Interval(), 10000u);
  // One remote poll pauses twice, 1332 ms in total, even though this clock returns at once.
  EXPECT_EQ(clock.waits, (std::vector<std::chrono::milliseconds>{666ms, 666ms}));

  // The provider gets four input parameters; only the company and the process have values.
  auto fetches = log->callsOf(u"DtsPGnRgpro");
  ASSERT_EQ(fetches.size(), 1u);
  const data::TParams& p = fetches[0].params;
  ASSERT_EQ(p.Count(), 4);
  const std::pair<const char16_t*, data::TFieldType> expected[] = {{u"PSM_COD_EMPR", data::ftSmallint},
                                                                   {u"PIN_RMT_IPRO", data::ftInteger},
                                                                   {u"PST_COD_PROG", data::ftString},
                                                                   {u"PST_COD_USUA", data::ftString}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p[i].Name(), expected[i].first);
    EXPECT_EQ(p[i].DataType(), expected[i].second);
    EXPECT_EQ(p[i].ParamType(), data::ptInput);
  }
  EXPECT_EQ(p[0].AsInteger(), 1);
  EXPECT_EQ(p[1].AsInteger(), 77);
  // The program and the user are sent as nulls, but they still have to be present with their
  // types.
  EXPECT_TRUE(p[2].IsNull());
  EXPECT_TRUE(p[3].IsNull());

  // A second refresh re-reads the rows with the same four parameters.
  Refresh(monitor);
  // The count stays at 4, so a second poll does not add its parameters to those of the first.
  EXPECT_EQ(log->callsOf(u"DtsPGnRgpro").back().params.Count(), 4);
  EXPECT_EQ(clock.waits.size(), 4u);
}

// The row's NUM_RGPR of 300 replaces the initial count of 250 in the gauge, the field and the
// label. The colour step keeps the value worked out at the start: 510 / 250 = 2.04, where 300
// would give 1.7.
TEST_F(MonitorTest, ATotalFromTheServerRaisesTheMaximumButNotTheStep) {
  RegistryRow row;
  row.numRgpr = 300;
  Serve({row});
  TEstTimer monitor;
  monitor.Inicializar(gauge.get(), 250, info.get(), time.get(), item.get(), nullptr, false);
  Refresh(monitor);
  EXPECT_EQ(gauge->MaxValue(), 300);
  EXPECT_EQ(monitor.FCantRegis, 300);
  EXPECT_EQ(item->Caption(), u"10 de 300");
  EXPECT_DOUBLE_EQ(monitor.FPasosDeColor, 2.04);
}

// A row whose NRO_REGI is 0 counts as nothing to show, just like an empty answer. In both cases
// the poll stops before it asks for the server's time, but it still makes its two pauses.
TEST_F(MonitorTest, NothingToShowChangesNothingButStillPauses) {
  RegistryRow zero;
  zero.nroRegi = 0;
  const std::vector<RegistryRow> cases[] = {{zero}, {}};
  for (const auto& rows : cases) {
    SCOPED_TRACE(rows.size());
    Serve(rows);
    // The clock belongs to the fixture, so without this the second case would count the first
    // one's waits too.
    clock.waits.clear();
    TEstTimer monitor;
    monitor.Inicializar(gauge.get(), 250, info.get(), time.get(), item.get(), nullptr, false);
    Refresh(monitor);
    EXPECT_EQ(info->Caption(), u"");
    EXPECT_EQ(time->Caption(), u"0D:0H:0M:0S");
    EXPECT_EQ(item->Caption(), u"0 de 250");
    EXPECT_EQ(gauge->ForeColor(), Colour(0, 255));
    EXPECT_TRUE(log->callsOf(u"BuscarFechaServidor").empty());
    EXPECT_EQ(clock.waits.size(), 2u);
  }
}

// A redraw moves the colour by one step however far the progress has gone, which is why 1 and 125
// of 250 give the same colour. Only the half decides the channel: up to 125 red rises, from 126
// green falls.
TEST_F(MonitorTest, HalfWayStillRaisesRedOneMoreLowersGreen) {
  struct Case {
    rtl::Integer progress;
    vcl::TColor colour;
  } cases[] = {
      {1, Colour(2, 255)},    // 2.04 truncated
      {125, Colour(2, 255)},  // exactly half: first half
      {126, Colour(0, 252)},  // 255 - 2.04 = 252.96 truncated
      {250, Colour(0, 252)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.progress);
    RegistryRow row;
    row.nroRegi = c.progress;
    Serve({row});
    // A new monitor for each case, because the colour builds up from one redraw to the next.
    TEstTimer monitor;
    monitor.Inicializar(gauge.get(), 250, info.get(), time.get(), item.get(), nullptr, false);
    Refresh(monitor);
    EXPECT_EQ(gauge->ForeColor(), c.colour);
  }
}

// The step comes from the count of 4 (510 / 4 = 127.5), while the row's total of 250 raises the
// maximum. So 10 falls in the first half and 240 in the second. Five redraws would move a channel
// by 637.5, so red has to stop at 255 and green at 0.
TEST_F(MonitorTest, ColoursStayWithinTheirRangeHoweverManyRedraws) {
  struct Case {
    rtl::Integer progress;
    vcl::TColor colour;
  } cases[] = {{10, Colour(255, 255)}, {240, Colour(0, 0)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.progress);
    RegistryRow row;
    row.nroRegi = c.progress;
    Serve({row});
    TEstTimer monitor;
    monitor.Inicializar(gauge.get(), 4, info.get(), time.get(), item.get(), nullptr, false);  // step 127.5
    for (int i = 0; i < 5; ++i) Refresh(monitor);
    EXPECT_EQ(gauge->ForeColor(), c.colour);
    // The fields are checked as well as the drawn colour, since an out-of-range value kept there
    // would carry into the next redraw.
    EXPECT_GE(monitor.FColorVerde, 0);
    EXPECT_LE(monitor.FColorRojo, 255);
  }
}

TEST_F(MonitorTest, StepLabelIsKeptWhenAbsentAndWhenTheStepIsBlank) {
  TEstTimer monitor;
  monitor.Inicializar(gauge.get(), 250, info.get(), time.get(), item.get(), step.get(), false);
  // Passing no step label keeps the one from the earlier call instead of clearing it.
  monitor.Inicializar(gauge.get(), 250, info.get(), time.get(), item.get(), nullptr, false);
  EXPECT_EQ(monitor.FLblDesProc, step.get());

  RegistryRow row;
  row.desRgpr = u"  Calculando valores  ";
  Serve({row});
  // Refresh passes no step label here either, yet the text is trimmed and written to the label
  // already kept.
  Refresh(monitor);
  EXPECT_EQ(step->Caption(), u"Calculando valores");

  // A description of spaces only leaves the last step on the form.
  row.desRgpr = u"   ";
  Serve({row});
  Refresh(monitor);
  EXPECT_EQ(step->Caption(), u"Calculando valores");
}

// The key is compared with RES_RGPR without regard to outer spaces or case, so " B " finds the row
// holding "b". When no row matches, as with "Z", the first row is shown.
TEST_F(MonitorTest, TheKeyPicksARowAndAnUnknownKeyShowsTheFirst) {
  RegistryRow first, second;
  first.resRgpr = u"A";
  second.resRgpr = u"b";
  second.codEmpl = 2002;
  second.nomEmpl = u"LUIS GÓMEZ";
  Serve({first, second});
  struct Case {
    rtl::String key;
    rtl::String shown;
  } cases[] = {{u" B ", u"2002 LUIS GÓMEZ"}, {u"Z", u"1001 ANA PÉREZ"}, {u"", u"1001 ANA PÉREZ"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::ToUtf8(c.key));
    TEstTimer monitor;
    monitor.Inicializar(gauge.get(), 250, info.get(), time.get(), item.get(), nullptr, false);
    Refresh(monitor, 46000.0, c.key);
    EXPECT_EQ(info->Caption(), c.shown);
  }
}

TEST_F(MonitorTest, AFailedPollReachesTheCallerAndLeavesTheTimerOff) {
  // For a fetch the scripted server compares this with the provider's name, so the error is raised
  // while the rows are being read.
  script->failingMethod = u"DtsPGnRgpro";
  script->failureMessage = u"Tabla GN_RGPRO no disponible";
  TEstTimer monitor;
  monitor.Inicializar(gauge.get(), 250, info.get(), time.get(), item.get(), nullptr, false);
  try {
    Refresh(monitor);
    FAIL() << "no error";
  } catch (const rtl::Exception& error) {
    // The server's message arrives as it was, with no prefix, unlike a failed local step.
    EXPECT_EQ(error.Message(), u"Tabla GN_RGPRO no disponible");
  }
  // The timer is armed only by a poll that succeeds, so a failing server is not polled again by
  // itself.
  EXPECT_FALSE(monitor.FTimer->Enabled());
}

TEST_F(MonitorTest, FinalizarStopsThePollingAndKeepsTheTexts) {
  Serve({{}});
  TEstTimer monitor;
  monitor.Inicializar(gauge.get(), 250, info.get(), time.get(), item.get(), nullptr, false);
  Refresh(monitor);
  monitor.FinalizarEstado();
  EXPECT_FALSE(monitor.FTimer->Enabled());
  EXPECT_EQ(item->Caption(), u"10 de 250");
  // Stopping does not use up the monitor: the same object can poll again without another
  // Inicializar.
  Refresh(monitor);
  EXPECT_TRUE(monitor.FTimer->Enabled()) << "a later refresh arms it again";
}

TEST_F(MonitorTest, LocalModeDrawsEachRegisteredStepAtOnce) {
  TEstTimer monitor;
  monitor.Inicializar(gauge.get(), 40, info.get(), time.get(), item.get(), step.get(), true);

  // Before any step nothing is drawn, and local mode never pauses or arms the timer.
  Refresh(monitor, clock.now - kHourFiveSeven - 0.5 / 86400.0);
  EXPECT_EQ(item->Caption(), u"0 de 40");

  monitor.RegistrarProceso(u"ADMIN", u"ZInsCalc", 77, 1, 3003, u" EVA DÍAZ ", 5, u"A", u"Liquidando", 46000.0,
                           0);
  EXPECT_EQ(info->Caption(), u"3003 EVA DÍAZ");
  // The step's own date, 46000.0, is not the start: measured from there, the clock at 46000.25
  // would show six hours.
  EXPECT_EQ(time->Caption(), u"0D:1H:5M:7S.");  // the local clock
  EXPECT_EQ(item->Caption(), u"5 de 40");
  EXPECT_EQ(step->Caption(), u"Liquidando");
  EXPECT_EQ(gauge->Progress(), 5);
  EXPECT_EQ(monitor.FKdsGnRgpro->RecordCount(), 1);
  EXPECT_EQ(monitor.FKdsGnRgpro->FieldByName(u"NUM_RGPR")->AsInteger(), 40) << "0 stands for the count";
  EXPECT_EQ(monitor.FKdsGnRgpro->FieldByName(u"COD_USUA")->AsString(), u"ADMIN");

  // A total other than 0 replaces the maximum, so the label goes from "5 de 40" to "6 de 60".
  monitor.RegistrarProceso(u"ADMIN", u"ZInsCalc", 77, 1, 3004, u"JUAN RUIZ", 6, u"A", u"", 46000.0, 60);
  EXPECT_EQ(monitor.FKdsGnRgpro->RecordCount(), 1) << "only the latest step is kept";
  EXPECT_EQ(item->Caption(), u"6 de 60");
  EXPECT_EQ(monitor.FCodEmpl, 3004);

  EXPECT_TRUE(clock.waits.empty());
  EXPECT_FALSE(monitor.FTimer->Enabled());
  // Local mode takes even the time from the local clock, so the server gets no call at all.
  EXPECT_TRUE(log->calls().empty());
}

TEST_F(MonitorTest, AStepThatCannotBeWrittenIsWrappedAndDrawsNothing) {
  TEstTimer monitor;
  monitor.Inicializar(gauge.get(), 40, info.get(), time.get(), item.get(), nullptr, true);
  // A step that succeeds first leaves known texts on the form, to compare with after the failure.
  monitor.RegistrarProceso(u"ADMIN", u"ZInsCalc", 77, 1, 3003, u"EVA DÍAZ", 5, u"A", u"", 46000.0, 0);
  ASSERT_EQ(item->Caption(), u"5 de 40");

  // A read-only dataset makes the next write fail without any server being involved.
  monitor.FKdsGnRgpro->SetReadOnly(true);
  try {
    monitor.RegistrarProceso(u"ADMIN", u"ZInsCalc", 77, 1, 3004, u"JUAN RUIZ", 6, u"A", u"", 46000.0, 0);
    FAIL() << "no error";
  } catch (const rtl::Exception& error) {
    // rfind with position 0 tests for a prefix: the local step puts its own text before the cause.
    EXPECT_EQ(error.Message().rfind(u"Iniciar Registro del Proceso: ", 0), 0u)
        << rtl::ToUtf8(error.Message());
  }
  // Drawing comes after the write, so the failed step leaves the previous employee and count on
  // the form.
  EXPECT_EQ(item->Caption(), u"5 de 40");
  EXPECT_EQ(info->Caption(), u"3003 EVA DÍAZ");

  // A failed step does not stop the next one.
  monitor.FKdsGnRgpro->SetReadOnly(false);
  monitor.RegistrarProceso(u"ADMIN", u"ZInsCalc", 77, 1, 3005, u"ROSA PAZ", 7, u"A", u"", 46000.0, 0);
  EXPECT_EQ(item->Caption(), u"7 de 40");
}

TEST_F(MonitorTest, RegistrarProcesoInRemoteModeDoesNothing) {
  TEstTimer monitor;
  monitor.Inicializar(gauge.get(), 40, info.get(), time.get(), item.get(), nullptr, false);
  monitor.RegistrarProceso(u"ADMIN", u"ZInsCalc", 77, 1, 3003, u"EVA DÍAZ", 5, u"A", u"", 46000.0, 0);
  EXPECT_EQ(item->Caption(), u"0 de 40");
  // The local dataset is not even created in remote mode, so the pointer stays empty.
  EXPECT_FALSE(monitor.FKdsGnRgpro);
  EXPECT_TRUE(log->calls().empty());
}

TEST_F(MonitorTest, TheModuleKeepsOneMonitor) {
  Serve({{}});
  // Before InicializarEstado a refresh does nothing.
  RefrescarEstado(connection.get(), 1, 77, gauge.get(), info.get(), time.get(), item.get(), 46000.0, nullptr,
                  u"");
  // RefrescarEstado does not create the monitor; only InicializarEstado does.
  EXPECT_EQ(EstadoActual(), nullptr);
  EXPECT_TRUE(log->calls().empty());
  // Must be harmless while there is no monitor, so a form can call it without checking first.
  FinalizarEstado();

  InicializarEstado(gauge.get(), 250, info.get(), time.get(), item.get(), nullptr, false);
  // The module still owns this object; the pointer is good only until LiberarEstado, so the last
  // check through it comes before that call.
  TEstTimer* first = EstadoActual();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(log->calls().empty()) << "without a refresh the monitor never polls";
  RefrescarEstado(connection.get(), 1, 77, gauge.get(), info.get(), time.get(), item.get(), 46000.0, nullptr,
                  u"");
  EXPECT_EQ(item->Caption(), u"10 de 250");
  EXPECT_TRUE(first->FTimer->Enabled());

  InicializarEstado(gauge.get(), 120, info.get(), time.get(), item.get(), nullptr, false);
  EXPECT_EQ(EstadoActual(), first) << "a new run re-initialises the same monitor";
  EXPECT_EQ(item->Caption(), u"0 de 120");
  // A timer armed by the previous run therefore goes on ticking into the new one unless
  // FinalizarEstado is called in between.
  EXPECT_TRUE(first->FTimer->Enabled()) << "initialising leaves the timer as it was";

  FinalizarEstado();
  EXPECT_FALSE(first->FTimer->Enabled());
  LiberarEstado();
  // The module's pointer is cleared on release, so the fixture's TearDown can call LiberarEstado
  // again.
  EXPECT_EQ(EstadoActual(), nullptr);
}

}  // namespace
