#pragma once
// A scripted application server for the run's worker thread and the progress monitor: it
// records every call (method and by-reference arguments as they arrived) and answers from a
// script (login statuses, Procesar's status or error, the server's clock, registry rows).
// Registered in process under a ProgID/GUID pair, so the code under test finds it as it would
// find the real server.
#include <algorithm>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/data_packet.h"
#include "platform/data/params.h"
#include "platform/datasnap/app_server.h"
#include "platform/datasnap/class_registry.h"
#include "platform/ole/variant.h"
#include "platform/rtl/exceptions.h"

namespace progress_test {

struct ServerScript {
  // ProgramLogin answers these in turn; the last one repeats.
  std::vector<rtl::Integer> loginStatuses{0};
  rtl::String loginErrorText = u"Usuario o clave no válidos";
  rtl::Integer procesarStatus = 0;
  // When set, the named method raises: an EDatabaseError with this message, or (nonPlatform)
  // a standard error.
  rtl::String failingMethod;
  rtl::String failureMessage = u"Violación de llave primaria en BP_LIINS";
  bool nonPlatformFailure = false;
  // BuscarFechaServidor's answer.
  rtl::TDateTime serverClock = 45000.5;
  // DtsPGnRgpro's rows.
  data::DataPacket registry;
};

struct RecordedCall {
  std::string server;  // the label of the object that answered
  rtl::String method;
  std::vector<ole::Variant> args;
  data::TParams params;  // GetRecords only
};

class ServerLog {
 public:
  void add(RecordedCall call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  void note(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  std::vector<RecordedCall> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<RecordedCall> callsOf(const rtl::String& method) const {
    std::vector<RecordedCall> out;
    for (auto& c : calls())
      if (c.method == method) out.push_back(c);
    return out;
  }
  // "made:<label>" and "released:<label>", in order.
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<RecordedCall> calls_;
  std::vector<std::string> events_;
};

class ScriptedAppServer final : public datasnap::IAppServer {
 public:
  ScriptedAppServer(std::string label, std::shared_ptr<const ServerScript> script,
                    std::shared_ptr<ServerLog> log)
      : label_(std::move(label)), script_(std::move(script)), log_(std::move(log)) {
    log_->note("made:" + label_);
  }
  ~ScriptedAppServer() override { log_->note("released:" + label_); }

  ole::Variant Invoke(const rtl::String& method, std::span<ole::Variant> args) override {
    log_->add({label_, method, std::vector<ole::Variant>(args.begin(), args.end()), {}});
    if (method == script_->failingMethod) {
      if (script_->nonPlatformFailure) throw std::logic_error("fallo interno");
      throw rtl::EDatabaseError(script_->failureMessage);
    }
    if (method == u"ProgramLogin") {
      const auto& statuses = script_->loginStatuses;
      const rtl::Integer status = statuses[std::min(logins_++, statuses.size() - 1)];
      if (status != 0 && args.size() > 2) args[2] = ole::Variant(script_->loginErrorText);
      return ole::Variant(status);
    }
    if (method == u"Procesar") return ole::Variant(script_->procesarStatus);
    if (method == u"Set_Appserver") return ole::Variant(rtl::Integer{0});
    if (method == u"BuscarFechaServidor") return ole::VarFromDateTime(script_->serverClock);
    throw rtl::EOleException(u"Method '" + method + u"' not supported by automation object");
  }

  data::DataPacket GetRecords(const rtl::String& provider, const rtl::String&,
                              const data::TParams& params) override {
    log_->add({label_, provider, {}, params});
    if (provider == script_->failingMethod) throw rtl::EDatabaseError(script_->failureMessage);
    if (provider == u"DtsPGnRgpro") return script_->registry;
    throw rtl::EDatabaseError(u"Proveedor desconocido: " + provider);
  }

 private:
  std::string label_;
  std::shared_ptr<const ServerScript> script_;
  std::shared_ptr<ServerLog> log_;
  std::size_t logins_ = 0;
};

// Serves progId/classId with scripted objects while it lives.
class ScriptedRegistration {
 public:
  ScriptedRegistration(rtl::String progId, rtl::String classId, std::string label,
                       std::shared_ptr<const ServerScript> script, std::shared_ptr<ServerLog> log)
      : progId_(std::move(progId)), classId_(std::move(classId)) {
    datasnap::ClassRegistry::Register(
        progId_, classId_, [=] { return std::make_unique<ScriptedAppServer>(label, script, log); });
  }
  ~ScriptedRegistration() { datasnap::ClassRegistry::Unregister(progId_, classId_); }
  ScriptedRegistration(const ScriptedRegistration&) = delete;
  ScriptedRegistration& operator=(const ScriptedRegistration&) = delete;

 private:
  rtl::String progId_;
  rtl::String classId_;
};

}  // namespace progress_test
