#pragma once
// What the monitor's tests share: the form's gauge and labels, a clock that records the waits
// instead of waiting, and a connection to a scripted server that serves registry rows.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "framework/SDCOMConnection.h"
#include "platform/data/field_type.h"
#include "platform/datasnap/apartment.h"
#include "platform/ole/variant.h"
#include "platform/rtl/component.h"
#include "platform/vcl/gauge.h"
#include "platform/vcl/label.h"
#include "progress/MonitorClock.h"
#include "progress/UEstProc.h"
#include "progress/scripted_app_server.h"

namespace progress_test {

inline constexpr char16_t kProgId[] = u"ZInsCalcBD.ZInsCalc";
inline constexpr char16_t kClassId[] = u"{8C41E7B2-0A93-4D5F-B6E8-27C1F04D9A5E}";

class RecordingClock final : public TMonitorClock {
 public:
  // Returns at once, so a test sees the pauses as a list and spends no time on them.
  void Wait(std::chrono::milliseconds span) override { waits.push_back(span); }
  rtl::TDateTime Now() override { return now; }
  std::vector<std::chrono::milliseconds> waits;
  // Stands still unless a test changes it: day 46000 plus a quarter, that is 6:00.
  rtl::TDateTime now = 46000.25;
};

struct RegistryRow {
  double codEmpl = 1001;
  // The padding lets tests see that the name is trimmed before it is shown.
  rtl::String nomEmpl = u"  ANA PÉREZ  ";
  rtl::Integer nroRegi = 10;
  rtl::String resRgpr = u"";
  rtl::String desRgpr = u"";
  // Equals the count many tests initialise with, so there the default row leaves the maximum as it
  // is.
  double numRgpr = 250;
};

// GN_RGPRO rows as the provider gives them.
inline data::DataPacket RegistryPacket(const std::vector<RegistryRow>& rows) {
  data::DataPacket packet;
  auto& defs = packet.fieldDefs;
  defs.Add(u"RMT_IPRO", data::ftInteger);
  defs.Add(u"COD_EMPR", data::ftSmallint);
  defs.Add(u"COD_EMPL", data::ftFloat);
  defs.Add(u"NOM_EMPL", data::ftString, 128);
  defs.Add(u"NRO_REGI", data::ftInteger);
  defs.Add(u"COD_USUA", data::ftString, 8);
  defs.Add(u"COD_PROG", data::ftString, 8);
  defs.Add(u"RES_RGPR", data::ftString, 1);
  defs.Add(u"DES_RGPR", data::ftString, 255);
  defs.Add(u"FEC_RGPR", data::ftDateTime);
  defs.Add(u"NUM_RGPR", data::ftFloat);
  for (const auto& r : rows) {
    data::RecordBuffer row;
    // Values are matched to fields by position, so they must follow the order of the Add calls
    // above. 77 and 1 are the process and company that Refresh asks for.
    row.values = {ole::Variant(rtl::Integer{77}), ole::Variant(rtl::SmallInt{1}), ole::Variant(r.codEmpl),
                  ole::Variant(r.nomEmpl),        ole::Variant(r.nroRegi),        ole::Variant(u"ADMIN"),
                  ole::Variant(u"ZInsCalc"),      ole::Variant(r.resRgpr),        ole::Variant(r.desRgpr),
                  ole::VarFromDateTime(46000.0),  ole::Variant(r.numRgpr)};
    packet.rows.push_back(std::move(row));
  }
  return packet;
}

class MonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousClock_ = SetMonitorClock(&clock);
    connection->SetServerName(kProgId);
    connection->SetServerGUID(kClassId);
  }
  void TearDown() override {
    // Must also accept an empty module: some tests make no module monitor, or have already
    // released it.
    LiberarEstado();
    connection->Close();
    // The clock is a member of the fixture, so the module must let go of it before the fixture is
    // destroyed.
    SetMonitorClock(previousClock_);
  }

  // Serves these rows from now on.
  void Serve(const std::vector<RegistryRow>& rows) { script->registry = RegistryPacket(rows); }

  // The form's refresh button.
  void Refresh(TEstTimer& monitor, rtl::TDateTime start = 46000.0, const rtl::String& key = u"",
               vcl::TLabel* step = nullptr) {
    monitor.ActualizarEstado(connection.get(), 1, 77, gauge.get(), info.get(), time.get(), item.get(), start,
                             step, key);
  }

  datasnap::TCoInitializer apartment_;
  std::shared_ptr<ServerScript> script = std::make_shared<ServerScript>();
  std::shared_ptr<ServerLog> log = std::make_shared<ServerLog>();
  ScriptedRegistration registration{kProgId, kClassId, "server", script, log};
  rtl::ComponentPtr<framework::SDCOMConnection> connection = rtl::CreateUnowned<framework::SDCOMConnection>();
  RecordingClock clock;
  rtl::ComponentPtr<vcl::TGauge> gauge = rtl::CreateUnowned<vcl::TGauge>();
  rtl::ComponentPtr<vcl::TLabel> info = rtl::CreateUnowned<vcl::TLabel>();
  rtl::ComponentPtr<vcl::TLabel> time = rtl::CreateUnowned<vcl::TLabel>();
  rtl::ComponentPtr<vcl::TLabel> item = rtl::CreateUnowned<vcl::TLabel>();
  rtl::ComponentPtr<vcl::TLabel> step = rtl::CreateUnowned<vcl::TLabel>();

 private:
  TMonitorClock* previousClock_ = nullptr;
};

}  // namespace progress_test
