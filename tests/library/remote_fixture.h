#pragma once
// What the library's remote suites share: an SQLite database with the schema and a few rows
// (company 1 with its user "demo", countries and political divisions), the local server object
// serving it through the class registry, and the library's data module logged in as "demo".
#include <gtest/gtest.h>
#include <sodium.h>

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "framework/SDCOMConnection.h"
#include "library/UGnLibre.h"
#include "platform/datasnap/apartment.h"
#include "platform/datasnap/class_registry.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "schema/schema.h"
#include "support/server_test_database.h"

namespace library_remote_test {

inline constexpr char16_t kPassword[] = u"clave-demo";
inline constexpr char16_t kLocalProgId[] = u"ZInsCalcBD.ZInsCalc";
inline constexpr char16_t kLocalClassId[] = u"{A1F611E9-6D5A-4500-BB5D-9277FCDC8651}";
inline constexpr char16_t kRemoteProgId[] = u"ZInsCalc.ZInsCalcDmr";
inline constexpr char16_t kRemoteClassId[] = u"{E54B32E1-E87D-460C-9817-8FB0D0D0416C}";

// Colombia (57) with Antioquia (5), Medellín (5, 1) and El Poblado (5, 1, 3); Venezuela (58)
// with Zulia (7); a row of country 0, which the lookups' filters keep out.
inline const char* const kRows[] = {
    "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR) VALUES (1, 'Empresa Uno', '900.123.456', "
    "57)",
    "INSERT INTO GN_USEMP (COD_USUA, COD_EMPR) VALUES ('demo', 1)",
    "INSERT INTO GN_USEMP (COD_USUA, COD_EMPR) VALUES ('otro', 1)",
    "INSERT INTO GN_PAISE (COD_PAIS, NOM_PAIS) VALUES (0, 'Ninguno')",
    "INSERT INTO GN_PAISE (COD_PAIS, NOM_PAIS) VALUES (57, 'Colombia')",
    "INSERT INTO GN_PAISE (COD_PAIS, NOM_PAIS) VALUES (58, 'Venezuela')",
    "INSERT INTO GN_DIVIP (COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA, NOM_MPIO) VALUES (57, 5, 0, 0, "
    "'Antioquia')",
    "INSERT INTO GN_DIVIP (COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA, NOM_MPIO) VALUES (57, 5, 1, 0, "
    "'Medellín')",
    "INSERT INTO GN_DIVIP (COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA, NOM_MPIO) VALUES (57, 5, 1, 3, 'El "
    "Poblado')",
    "INSERT INTO GN_DIVIP (COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA, NOM_MPIO) VALUES (58, 7, 0, 0, 'Zulia')",
};

class RemoteDatabase {
 public:
  std::string path() const { return db_.path(); }
  std::unique_ptr<dac::Connection> Open() const { return db_.Open(); }
  void Exec(const std::string& sql) const { Open()->execute(sql); }
  std::int64_t Count(const std::string& table, const std::string& where = "1 = 1") const {
    auto db = Open();
    auto st = db->prepare("SELECT COUNT(*) FROM " + table + " WHERE " + where);
    st->step();
    return st->value(0).as_integer();
  }

 private:
  test_support::ServerTestDatabase db_{kRows, {"demo", "otro"}, kPassword};
};

// A connection logged in as `user` of company 1: to the local server object on `database`, or,
// given a server address, to insignias-server there over HTTP (the "DCOM" way).
class ServerSession {
 public:
  ServerSession(const RemoteDatabase& database, rtl::StringView user, const std::string& address = {}) {
    if (address.empty()) {
      connection.SetServerGUID(kLocalClassId);
      connection.SetServerName(kLocalProgId);
      connection.SetSServerGUID(kLocalClassId);
      connection.SetSServerName(kLocalProgId);
      connection.Open();
      ole::Variant protocol = rtl::String(u"SQLITE");
      ole::Variant target = rtl::FromUtf8(database.path());
      connection.Invoke(u"Set_Appserver", {&protocol, &target});
    } else {
      connection.SetComputerName(rtl::FromUtf8(address));
      connection.SetServerGUID(kRemoteClassId);
      connection.SetServerName(kRemoteProgId);
      connection.Open();
    }
    ole::Variant record =
        ole::VarArrayOf({ole::Variant(u"ALIAS"), ole::Variant(user), ole::Variant(kPassword),
                         ole::Variant(u"ADM"), ole::Variant(rtl::Integer{1}), ole::Variant(u"ZInsCalc"),
                         ole::Variant(u"127.0.0.1"), ole::Variant(u"LOCAL"), ole::Variant(u"N")});
    ole::Variant output = ole::VarArrayCreate(0, -1);
    ole::Variant error = rtl::String();
    const auto status = connection.Invoke(u"ProgramLogin", {&record, &output, &error}).AsInteger();
    if (status != 0) throw std::runtime_error("login failed: " + rtl::ToUtf8(ole::VarToStr(error)));
    session = output[ole::VarArrayLowBound(output)].AsInteger();
  }
  ~ServerSession() { connection.Close(); }

  framework::SDCOMConnection connection{nullptr};
  rtl::Integer session = 0;
};

// The data module and a session of "demo" on a fresh database.
class RemoteLibraryTest : public ::testing::Test {
 protected:
  datasnap::TCoInitializer apartment_;
  RemoteDatabase db_;
  ServerSession demo_{db_, u"demo"};
  TDtmGnLibre library_;
};

// A stand-in for the server that answers one method with a set result, error text and output,
// and keeps each call's first argument; only for what the real server never answers.
class RecordingServer final : public datasnap::IAppServer {
 public:
  struct State {
    rtl::String method;  // the method it answers
    int result = 0;      // negative: the call itself fails
    rtl::String errorText;
    ole::Variant output;
    std::vector<ole::Variant> requests;
  };
  explicit RecordingServer(State& state) : state_(state) {}
  ole::Variant Invoke(const rtl::String& method, std::span<ole::Variant> args) override {
    if (method != state_.method || args.size() != 3)
      throw rtl::EOleException(u"Método desconocido: " + method);
    state_.requests.push_back(args[0]);
    if (state_.result < 0) throw rtl::EOleException(u"Conexión perdida");
    args[1] = state_.output;
    args[2] = state_.errorText;
    return ole::Variant(rtl::Integer{state_.result});
  }
  data::DataPacket GetRecords(const rtl::String&, const rtl::String&, const data::TParams&) override {
    throw rtl::EDatabaseError(u"sin proveedores");
  }

 private:
  State& state_;
};

// A connection to a RecordingServer registered under its own ProgID for the test.
class RecordingServerTest : public ::testing::Test {
 protected:
  static constexpr char16_t kProgId[] = u"ZRecordingTest.Server";
  void SetUp() override {
    datasnap::ClassRegistry::Register(kProgId, u"",
                                      [this] { return std::make_unique<RecordingServer>(state_); });
    connection_.SetServerName(kProgId);
  }
  void TearDown() override {
    connection_.Close();
    datasnap::ClassRegistry::Unregister(kProgId, u"");
  }

  datasnap::TCoInitializer apartment_;
  RecordingServer::State state_;
  datasnap::TDCOMConnection connection_{nullptr};
  TDtmGnLibre library_;
};

// The message of the platform exception the action raises, or "(no error)".
inline std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const rtl::Exception& e) {
    return rtl::ToUtf8(e.Message());
  }
  return "(no error)";
}

}  // namespace library_remote_test
