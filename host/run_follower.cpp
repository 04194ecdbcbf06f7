#include "host/run_follower.h"

#include "framework/Ugnproce.h"
#include "host/server_reader.h"
#include "platform/data/params.h"
#include "platform/ole/variant.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"

namespace host {
namespace {

using ole::Variant;

// Progreso's answer: [state, total, processed]; state 1 while the run works.
constexpr int32_t kRunWorking = 1;

Variant EmptyArray() { return ole::VarArrayCreate(0, -1); }

// The employee the run's registry row names, as the module's own monitor shows it.
std::string RegistryEmployee(ServerReader& server, int32_t company, int32_t session_id) {
  data::TParams params;
  params.CreateParam(data::ftSmallint, u"PSM_COD_EMPR", data::ptInput).SetAsInteger(company);
  params.CreateParam(data::ftInteger, u"PIN_RMT_IPRO", data::ptInput).SetAsInteger(session_id);
  params.CreateParam(data::ftString, u"PST_COD_PROG", data::ptInput).SetAsString(framework::gStNombProg);
  const data::DataPacket rows = server.Read(u"DtsPGnRgpro", u"", params);
  const int code = rows.fieldDefs.IndexOf(u"COD_EMPL");
  const int name = rows.fieldDefs.IndexOf(u"NOM_EMPL");
  for (const auto& row : rows.rows) {
    if (code < 0 || name < 0 || row.values[code].IsNull()) continue;
    return rtl::ToUtf8(ole::VarToStr(row.values[code]) + u" " + rtl::Trim(ole::VarToStr(row.values[name])));
  }
  return {};
}

}  // namespace

RunFollower::RunFollower(std::function<void(const RunReading&)> changed) : changed_(std::move(changed)) {
  thread_ = std::thread([this] { Follow(); });
}

RunFollower::~RunFollower() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

std::optional<RunReading> RunFollower::Latest() const {
  std::lock_guard lock(mutex_);
  return latest_;
}

std::string RunFollower::Problem() const {
  std::lock_guard lock(mutex_);
  return problem_;
}

bool RunFollower::Pause(std::chrono::milliseconds interval) {
  std::unique_lock lock(mutex_);
  return !wake_.wait_for(lock, interval, [this] { return stopping_; });
}

void RunFollower::Publish(const RunReading& reading) {
  {
    std::lock_guard lock(mutex_);
    latest_ = reading;
  }
  if (changed_) changed_(reading);
}

void RunFollower::Fail(const std::string& problem) {
  std::lock_guard lock(mutex_);
  problem_ = problem;
}

void RunFollower::Follow() {
  try {
    // The session globals stay as the load left them while the module is loaded.
    ServerReader server;
    const int32_t company = server.company();
    const int32_t session_id = framework::gInSessionID;
    Variant request = ole::VarArrayOf({Variant(company), Variant(session_id)});
    bool working = false;
    Clock::time_point since{};
    do {
      Variant output = EmptyArray();
      Variant error{rtl::String()};
      if (server.Call(u"Progreso", {&request, &output, &error}).AsInteger() != 0)
        throw std::runtime_error(rtl::ToUtf8(error.AsString()));
      const int low = ole::VarArrayLowBound(output);
      const bool now_working = output[low].AsInteger() == kRunWorking;
      // A row left by an earlier run of the session says nothing about the next one.
      if (now_working && !working) since = Clock::now();
      if (now_working || working)
        Publish({now_working, output[low + 1].AsInteger(), output[low + 2].AsInteger(),
                 RegistryEmployee(server, company, session_id), since});
      working = now_working;
    } while (Pause(working ? kEveryWhileRunning : kEveryBetweenRuns));
  } catch (const std::exception& error) {
    Fail(error.what());
  }
}

}  // namespace host
