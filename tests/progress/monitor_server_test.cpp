// The monitor against the real local server object on an SQLite demo database: the provider
// DtsPGnRgpro serves the run's registry row and the server's clock measures the elapsed time.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/SDCOMConnection.h"
#include "platform/datasnap/apartment.h"
#include "platform/ole/variant.h"
#include "platform/rtl/component.h"
#include "platform/rtl/utf.h"
#include "platform/vcl/gauge.h"
#include "platform/vcl/label.h"
#include "progress/MonitorClock.h"
#include "progress/UEstProc.h"
#include "progress/monitor_fixture.h"
#include "server/class_ids.h"
#include "server/demo/demo_data.h"
#include "support/sqlite_temp_file.h"

namespace {

using ole::Variant;

TEST(MonitorOnDemoServer, ShowsTheRunsRowWithTheServersClock) {
  test_support::SqliteTempFile database;
  server::CreateDemo(*database.open(), 3, "clave-demo");

  datasnap::TCoInitializer apartment;
  auto connection = rtl::CreateUnowned<framework::SDCOMConnection>();
  connection->SetServerGUID(server::kLocalClassId);
  connection->SetServerName(server::kLocalProgId);
  connection->SetSServerGUID(server::kLocalClassId);
  connection->SetSServerName(server::kLocalProgId);
  connection->Open();
  Variant protocol(u"LOCAL"), target(database.path().u16string());
  connection->Invoke(u"Set_Appserver", {&protocol, &target});
  Variant login = ole::VarArrayOf({Variant(u"DEMO"), Variant(u"demo"), Variant(u"clave-demo"), Variant(u""),
                                   Variant(rtl::Integer{1}), Variant(u"ZInsCalc"), Variant(u"127.0.0.1"),
                                   Variant(u"LOCAL"), Variant(u"N")});
  Variant output = ole::VarArrayCreate(0, -1), error = Variant(rtl::String());
  ASSERT_EQ(connection->Invoke(u"ProgramLogin", {&login, &output, &error}).AsInteger(), 0)
      << rtl::ToUtf8(error.AsString());
  const rtl::Integer session = output[0].AsInteger();

  // The row the liquidation keeps while it runs, of this session and of another one.
  for (auto [ipro, nro] : {std::pair{session, 2}, std::pair{session + 1000, 3}}) {
    database.open()->execute(
        "INSERT INTO GN_RGPRO (RMT_IPRO, COD_EMPR, COD_EMPL, NOM_EMPL, NRO_REGI, COD_USUA, COD_PROG, "
        "RES_RGPR, "
        "DES_RGPR, FEC_RGPR, NUM_RGPR) VALUES (" +
        std::to_string(ipro) + ", 1, 1002, 'LUIS GOMEZ  ', " + std::to_string(nro) +
        ", 'demo', 'ZInsCalc', 'A', 'Liquidando', NULL, 3)");
  }

  progress_test::RecordingClock clock;
  TMonitorClock* previous = SetMonitorClock(&clock);
  auto gauge = rtl::CreateUnowned<vcl::TGauge>();
  auto info = rtl::CreateUnowned<vcl::TLabel>();
  auto time = rtl::CreateUnowned<vcl::TLabel>();
  auto item = rtl::CreateUnowned<vcl::TLabel>();
  const rtl::TDateTime serverNow = connection->Invoke(u"BuscarFechaServidor").AsDateTime();

  InicializarEstado(gauge.get(), 3, info.get(), time.get(), item.get(), nullptr, false);
  RefrescarEstado(connection.get(), 1, session, gauge.get(), info.get(), time.get(), item.get(),
                  serverNow - 2.0 / 24.0, nullptr, u"");

  EXPECT_EQ(info->Caption(), u"1002 LUIS GOMEZ");
  EXPECT_EQ(item->Caption(), u"2 de 3");
  EXPECT_EQ(gauge->Progress(), 2);
  EXPECT_EQ(time->Caption().substr(0, 8), u"0D:2H:0M") << rtl::ToUtf8(time->Caption());
  EXPECT_TRUE(EstadoActual()->FTimer->Enabled());
  EXPECT_EQ(clock.waits.size(), 2u);

  FinalizarEstado();
  LiberarEstado();
  SetMonitorClock(previous);
  connection->Close();
}

}  // namespace
