#pragma once
// A small application-server object for tests: echoes and changes by-reference arguments,
// raises the error class it is asked for, serves fixed packets and one that shows what a
// request carried. Header-only so the framework's suites and a test server library share it.
#include <chrono>
#include <functional>
#include <span>
#include <thread>
#include <utility>

#include "platform/data/field_type.h"
#include "platform/datasnap/app_server.h"
#include "platform/datasnap/json_codec.h"
#include "platform/ole/variant.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace datasnap_test {

inline constexpr char16_t kEchoProgId[] = u"ZInsTest.Echo";
inline constexpr char16_t kEchoClassId[] = u"{6B1D2C3A-0F4E-4A5B-9C8D-7E6F5A4B3C2D}";

class EchoAppServer final : public datasnap::IAppServer {
 public:
  // onCall runs at the start of every call with the method's name (a server process reports
  // through it that a call has started).
  explicit EchoAppServer(std::function<void(const rtl::String&)> onCall = nullptr)
      : onCall_(std::move(onCall)) {}

  // Echo(x): returns x, leaves it alone.
  // ProgramLogin(in, out, err): out := [7, "ADMIN", "Empresa Uno"], err := "sin error", in as it
  //   was; returns 0 (a 32-bit integer).
  // Increment(n): n := n + 1; returns the new n.
  // Fail(class, message): raises that platform class with that message.
  // Slow(ms): sleeps, then returns "done".
  // RecordsServed(): how many GetRecords this object has answered.
  // Anything else raises EOleException "Method '<name>' not supported by automation object".
  ole::Variant Invoke(const rtl::String& method, std::span<ole::Variant> args) override {
    if (onCall_) onCall_(method);
    if (method == u"Echo") return Arg(args, 0);
    if (method == u"ProgramLogin") {
      Arg(args, 2);
      args[1] = ole::VarArrayOf(
          {ole::Variant(rtl::Integer{7}), ole::Variant(u"ADMIN"), ole::Variant(u"Empresa Uno")});
      args[2] = ole::Variant(u"sin error");
      return ole::Variant(rtl::Integer{0});
    }
    if (method == u"Increment") {
      Arg(args, 0) = ole::Variant(rtl::Integer(args[0].AsInteger() + 1));
      return args[0];
    }
    if (method == u"Fail") {
      const std::string className = rtl::ToUtf8(Arg(args, 0).AsString());
      datasnap::RaiseRemoteError(className, Arg(args, 1).AsString());
    }
    if (method == u"Slow") {
      std::this_thread::sleep_for(std::chrono::milliseconds(Arg(args, 0).AsInteger()));
      return ole::Variant(u"done");
    }
    if (method == u"RecordsServed") return ole::Variant(rtl::Integer(recordsServed_));
    throw rtl::EOleException(u"Method '" + method + u"' not supported by automation object");
  }

  // DtsPEmpl: three employees (COD_EMPR smallint, COD_EMPL float, NOM_EMPL string 40,
  //   FEC_ASIG date, VAL_INSI bcd); the parameter PSM_COD_EMPR, when it has a value, keeps
  //   only that company's rows.
  // DtsPEcho: what the request carried: a row (COMMAND, the command text) and one row per
  //   parameter (its name, data type, parameter type and value as text).
  // DtsPFail: raises EDatabaseError "Fallo del proveedor DtsPFail".
  // Anything else raises EDatabaseError "Proveedor desconocido: <name>".
  data::DataPacket GetRecords(const rtl::String& provider, const rtl::String& commandText,
                              const data::TParams& params) override {
    ++recordsServed_;
    if (provider == u"DtsPEmpl") return Employees(params);
    if (provider == u"DtsPEcho") return Echo(commandText, params);
    if (provider == u"DtsPFail") throw rtl::EDatabaseError(u"Fallo del proveedor DtsPFail");
    throw rtl::EDatabaseError(u"Proveedor desconocido: " + provider);
  }

 private:
  static ole::Variant& Arg(std::span<ole::Variant> args, std::size_t i) {
    if (i >= args.size()) throw rtl::EOleException(u"Faltan argumentos");
    return args[i];
  }

  static data::DataPacket Employees(const data::TParams& params) {
    data::DataPacket packet;
    packet.fieldDefs.Add(u"COD_EMPR", data::ftSmallint, 0, true);
    packet.fieldDefs.Add(u"COD_EMPL", data::ftFloat, 0, true);
    packet.fieldDefs.Add(u"NOM_EMPL", data::ftString, 40);
    packet.fieldDefs.Add(u"FEC_ASIG", data::ftDate);
    packet.fieldDefs.Add(u"VAL_INSI", data::ftBCD);
    const data::TParam* company = params.FindParam(u"PSM_COD_EMPR");
    const auto add = [&](rtl::SmallInt empr, double code, const char16_t* name, ole::Variant date,
                         rtl::Int64 cents) {
      if (company && !company->IsNull() && company->AsInteger() != empr) return;
      data::RecordBuffer row;
      row.values = {ole::Variant(empr), ole::Variant(code), ole::Variant(name), std::move(date),
                    ole::Variant(rtl::Currency{cents * 100})};
      packet.rows.push_back(std::move(row));
    };
    add(1, 1001, u"ANA PÉREZ", ole::VarFromDateTime(45292), 12345);
    add(1, 1002, u"LUIS GÓMEZ", ole::VarFromDateTime(45300), 0);
    add(2, 2001, u"MARÍA ROJAS", ole::Variant::Null(), -50);
    return packet;
  }

  static data::DataPacket Echo(const rtl::String& commandText, const data::TParams& params) {
    data::DataPacket packet;
    packet.fieldDefs.Add(u"NAME", data::ftString, 30);
    packet.fieldDefs.Add(u"DATA_TYPE", data::ftInteger);
    packet.fieldDefs.Add(u"PARAM_TYPE", data::ftInteger);
    packet.fieldDefs.Add(u"VALUE", data::ftMemo);
    const auto add = [&](rtl::String name, int dataType, int paramType, rtl::String value) {
      data::RecordBuffer row;
      row.values = {ole::Variant(std::move(name)), ole::Variant(rtl::Integer(dataType)),
                    ole::Variant(rtl::Integer(paramType)), ole::Variant(std::move(value))};
      packet.rows.push_back(std::move(row));
    };
    add(u"COMMAND", 0, 0, commandText);
    for (int i = 0; i < params.Count(); ++i) {
      const data::TParam& p = params[i];
      add(p.Name(), p.DataType(), p.ParamType(),
          p.Value().IsNull()    ? u"(null)"
          : p.Value().IsEmpty() ? u"(empty)"
                                : ole::VarToStr(p.Value()));
    }
    return packet;
  }

  std::function<void(const rtl::String&)> onCall_;
  int recordsServed_ = 0;
};

}  // namespace datasnap_test
