// The run's worker thread against a scripted application server: connection set-up for each
// protocol, the login rule, Procesar's status, the error wrapping and the clean-up.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "datasnap/same_variant.h"
#include "datasnap/test_http_server.h"
#include "framework/SDCOMConnection.h"
#include "framework/Ugnproce.h"
#include "platform/ole/variant.h"
#include "platform/rtl/utf.h"
#include "platform/vcl/application.h"
#include "process/ThLiquidador.h"
#include "progress/scripted_app_server.h"

using namespace framework;
using namespace std::chrono_literals;
using ole::Variant;
using progress_test::ScriptedAppServer;
using progress_test::ScriptedRegistration;
using progress_test::ServerLog;
using progress_test::ServerScript;

namespace {

// Runs the worker thread from start to finish against a server that answers from a script and logs
// its calls. The thread reads its connection and login data from session globals, so a test sets
// those, the script and the registration before Run. It then connects, logs in and calls Procesar,
// and leaves a status, an error message and the exception behind. Tests read these results after
// the thread has ended and compare the log with the calls expected.
constexpr char16_t kDcomProgId[] = u"ZInsCalc.ZInsCalcDmr";
constexpr char16_t kDcomClassId[] = u"{3F2A9C10-5B7D-4E21-A8C4-1D0E6F9B2A73}";
constexpr char16_t kNetProgId[] = u"ZInsCalcBD.ZInsCalc";
constexpr char16_t kNetClassId[] = u"{8C41E7B2-0A93-4D5F-B6E8-27C1F04D9A5E}";
constexpr char16_t kToken[] = u"9f3c51a0b2d4e687";
// Platform errors that end the thread carry this prefix; tests compare either the full message or
// just its start.
constexpr char16_t kWrap[] = u"Error en la ejecución del hilo Cálculo de Variables: ";

// What the connection looked like when the thread opened it.
struct Settings {
  rtl::String computer, guid, progId, ownGuid, ownName, token;
};

// Exposes the settings that the thread gives its connection, which a test could not otherwise read
// once the run is over.
class ObservedLiquidador : public TThLiquidador {
 public:
  // True creates the thread suspended, so the input can be set before Start.
  ObservedLiquidador() : TThLiquidador(true) {}
  // Written on the worker thread; read it only after WaitFor has returned.
  Settings seen;

 protected:
  void Conectar(SDCOMConnection& connection) override {
    // Copied before the base class connects, so the settings are kept even if connecting fails.
    seen = {connection.ComputerName(), connection.ServerGUID(),  connection.ServerName(),
            connection.SServerGUID(),  connection.SServerName(), connection.SPublicKeyToken()};
    TThLiquidador::Conectar(connection);
  }
};

// Eleven elements, as the process form builds them.
Variant InputRecord() {
  return ole::VarArrayOf({Variant(rtl::Integer{1}), Variant(1001.0), Variant(46023.0), Variant(46023.0),
                          Variant(46203.0), Variant(true), Variant(rtl::Integer{1}),
                          Variant(rtl::Integer{77}), Variant(u"ADMIN"),
                          Variant(u"SELECT COD_EMPL FROM BP_ASINS"), Variant(rtl::Integer{3})});
}

class ThreadRun : public ::testing::Test {
 protected:
  // These globals are the thread's whole session. A test that needs another value changes it after
  // SetUp and before Run.
  void SetUp() override {
    gStParSrv = u"srvapp";
    gStAliasCnx = u"DEMO";
    gStProtocolo = u"SQLITE";
    gStServerGUID = kDcomClassId;
    gStServerName = kDcomProgId;
    gStServerGUIDNet = kNetClassId;
    gStServerNameNet = kNetProgId;
    gStPublicKeyToken = kToken;
    gStNombProg = u"ZInsCalc";
    gStCodiUsua = u"ADMIN";
    gStPassUsua = u"s3creta";
    gStTipoUsuario = u"A";
    gStCodiEmpr = u"1";
    gStDirIP = u"10.0.0.5";
    gInSessionID = 77;
  }
  // The globals outlast the fixture, so they are cleared to keep one test's session out of the
  // next.
  void TearDown() override { ClearSessionGlobals(); }

  // Runs one thread to its end, as the form does: priority, input, start, wait.
  std::unique_ptr<ObservedLiquidador> Run() {
    auto thread = std::make_unique<ObservedLiquidador>();
    thread->SetPriority(rtl::tpHigher);
    // The input must be set before Start, because the worker may read it as soon as it runs.
    thread->SetDataIn(InputRecord());
    thread->Start();
    // After this the worker has ended, so its results can be read without locking.
    thread->WaitFor();
    return thread;
  }

  // Shared with the scripted servers, so a change made here between runs reaches them. The log, in
  // contrast, is replaced for a new run, to start empty.
  std::shared_ptr<ServerScript> script_ = std::make_shared<ServerScript>();
  std::shared_ptr<ServerLog> log_ = std::make_shared<ServerLog>();
};

TEST_F(ThreadRun, LoginRuleAndProcesarStatusAndErrors) {
  // Inputs come first: the login answers in order, the status of Procesar and the method that
  // should fail. The remaining fields are the expected outcome.
  struct Case {
    const char* name;
    std::vector<rtl::Integer> logins;
    rtl::Integer procesar;
    rtl::String failing;
    size_t loginCalls;
    bool procesarCalled;
    rtl::Integer resultado;
    // The login rule is uneven. A first answer of 0 is enough, and any other leads to a second
    // try, which passes with 2 or 3 in these rows. A 0 on the second try counts as refused, so {1,
    // 0} never reaches Procesar.
    rtl::String fatal;
  } cases[] = {
      {"logged in at once", {0}, 0, u"", 1, true, 0, u""},
      {"second try answers 2", {1, 2}, 3, u"", 2, true, 3, u""},
      {"second try answers 3", {5, 3}, 0, u"", 2, true, 0, u""},
      {"refused twice",
       {1, 1},
       0,
       u"",
       2,
       false,
       0,
       rtl::String(kWrap) + u"Error al iniciar sesión: Usuario o clave no válidos"},
      {"refused, then 0",
       {1, 0},
       0,
       u"",
       2,
       false,
       0,
       rtl::String(kWrap) + u"Error al iniciar sesión: Usuario o clave no válidos"},
      {"Procesar ends with errors", {0}, 3, u"", 1, true, 3, u""},
      {"server error in Procesar",
       {0},
       0,
       u"Procesar",
       1,
       true,
       0,
       rtl::String(kWrap) + u"Violación de llave primaria en BP_LIINS"},
      {"server error in ProgramLogin",
       {0},
       0,
       u"ProgramLogin",
       1,
       false,
       0,
       rtl::String(kWrap) + u"Violación de llave primaria en BP_LIINS"},
      {"server error in Set_Appserver",
       {0},
       0,
       u"Set_Appserver",
       0,
       false,
       0,
       rtl::String(kWrap) + u"Violación de llave primaria en BP_LIINS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    script_->loginStatuses = c.logins;
    script_->procesarStatus = c.procesar;
    script_->failingMethod = c.failing;
    // The new log must exist before the registration below, which is handed the current pointer.
    log_ = std::make_shared<ServerLog>();
    ScriptedRegistration net(kNetProgId, kNetClassId, "net", script_, log_);

    auto thread = Run();

    EXPECT_TRUE(thread->Finished());
    EXPECT_TRUE(thread->Terminated());
    EXPECT_EQ(log_->callsOf(u"ProgramLogin").size(), c.loginCalls);
    EXPECT_EQ(log_->callsOf(u"Procesar").size(), c.procesarCalled ? 1u : 0u);
    // A status comes only from a Procesar that returned; after an error the result stays 0.
    EXPECT_EQ(thread->Resultado(), c.resultado);
    EXPECT_EQ(thread->FatalMessage(), c.fatal);
    if (!c.fatal.empty()) {
      // The original exception is kept beside the message and must still be a platform exception.
      EXPECT_THROW(std::rethrow_exception(thread->FatalException()), rtl::Exception);
    }
    // The connection's server object is released before the thread ends, on every path.
    EXPECT_EQ(log_->events(), (std::vector<std::string>{"made:net", "released:net"}));
  }
}

TEST_F(ThreadRun, TheSecondLoginUsesTheSameVariables) {
  // The first answer forces a second login, and 2 lets the run go on.
  script_->loginStatuses = {1, 2};
  ScriptedRegistration net(kNetProgId, kNetClassId, "net", script_, log_);
  Run();
  auto logins = log_->callsOf(u"ProgramLogin");
  ASSERT_EQ(logins.size(), 2u);
  // The login record must reach the server unchanged on the second call.
  EXPECT_TRUE(datasnap_test::SameVariant(logins[1].args[0], logins[0].args[0]));
  EXPECT_EQ(logins[1].args[2].AsString(), u"Usuario o clave no válidos");  // what the first left
}

TEST_F(ThreadRun, OtherKindsOfErrorPassUnwrapped) {
  script_->failingMethod = u"Procesar";
  // Makes the scripted failure something other than a platform exception, the only kind that gets
  // the prefix.
  script_->nonPlatformFailure = true;
  ScriptedRegistration net(kNetProgId, kNetClassId, "net", script_, log_);
  auto thread = Run();
  ASSERT_TRUE(thread->FatalException());
  // Searching backwards from position 0 tests the start of the text only, so npos means that the
  // message does not begin with the prefix.
  EXPECT_EQ(thread->FatalMessage().rfind(kWrap, 0), rtl::String::npos) << rtl::ToUtf8(thread->FatalMessage());
  EXPECT_EQ(thread->Resultado(), 0);
  EXPECT_EQ(log_->events().back(), "released:net");
}

TEST_F(ThreadRun, ACompanyCodeThatIsNoNumberFailsBeforeConnecting) {
  // The company code goes into the login record as an integer, and "01A" cannot be converted.
  gStCodiEmpr = u"01A";
  ScriptedRegistration net(kNetProgId, kNetClassId, "net", script_, log_);
  auto thread = Run();
  EXPECT_EQ(thread->FatalMessage().rfind(kWrap, 0), 0u) << rtl::ToUtf8(thread->FatalMessage());
  // An empty log shows that the conversion failed before a server object was made.
  EXPECT_TRUE(log_->events().empty());
  EXPECT_EQ(thread->Resultado(), 0);
}

TEST_F(ThreadRun, AServerThatCannotBeMadeIsAWrappedError) {
  // No scripted registration exists in this test, and the name and class id point to no other
  // server.
  gStServerNameNet = u"ZInsNadie.Objeto";
  gStServerGUIDNet = u"{00000000-1111-2222-3333-444444444444}";
  auto thread = Run();
  const rtl::String message = thread->FatalMessage();
  EXPECT_EQ(message.rfind(kWrap, 0), 0u) << rtl::ToUtf8(message);
  // The text must be longer than the prefix, so that the actual cause follows it.
  EXPECT_GT(message.size(), std::char_traits<char16_t>::length(kWrap));
  EXPECT_EQ(thread->Resultado(), 0);
}

TEST_F(ThreadRun, ConnectionFollowsTheProtocol) {
  // The lambda reads log_ when a server is made, not when the lambda is created, so each round's
  // server writes to that round's new log.
  datasnap_test::TestHttpServer remote(
      [this] { return std::make_unique<ScriptedAppServer>("dcom", script_, log_); });
  struct Case {
    rtl::String protocol;
    // The comparison is case-sensitive: "dcom" in lower case takes the same path as SQLITE and PG.
    bool dcom;
  } cases[] = {{u"DCOM", true}, {u"dcom", false}, {u"SQLITE", false}, {u"PG", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::ToUtf8(c.protocol));
    log_ = std::make_shared<ServerLog>();
    ScriptedRegistration net(kNetProgId, kNetClassId, "net", script_, log_);
    gStProtocolo = c.protocol;
    // Only the DCOM case goes to the test HTTP server; the other value is merely passed on to
    // Set_Appserver.
    gStParSrv = c.dcom ? remote.computerName() : rtl::String(u"srvapp:8300");

    auto thread = Run();

    ASSERT_EQ(thread->FatalMessage(), u"");
    const Settings& s = thread->seen;
    if (c.dcom) {
      EXPECT_EQ(s.computer, remote.computerName());
      EXPECT_EQ(s.guid, kDcomClassId);
      EXPECT_EQ(s.progId, kDcomProgId);
      EXPECT_EQ(s.ownGuid, u"");
      EXPECT_EQ(s.ownName, u"");
      EXPECT_EQ(s.token, u"");
      // Over DCOM the server is not told about a protocol or host, and all calls go to the remote
      // object.
      EXPECT_TRUE(log_->callsOf(u"Set_Appserver").empty());
      for (auto& call : log_->calls()) EXPECT_EQ(call.server, "dcom");
    } else {
      EXPECT_EQ(s.computer, u"");
      EXPECT_EQ(s.guid, kNetClassId);
      EXPECT_EQ(s.progId, kNetProgId);
      EXPECT_EQ(s.ownGuid, kNetClassId);
      EXPECT_EQ(s.ownName, kNetProgId);
      EXPECT_EQ(s.token, kToken);
      auto calls = log_->calls();
      // Guards the access to element 0 below.
      ASSERT_FALSE(calls.empty());
      EXPECT_EQ(calls[0].server, "net");
      // Must be the first call, ahead of the login, so that the server knows its protocol and host
      // by then.
      EXPECT_EQ(calls[0].method, u"Set_Appserver");
      ASSERT_EQ(calls[0].args.size(), 2u);
      EXPECT_EQ(calls[0].args[0].AsString(), c.protocol);
      EXPECT_EQ(calls[0].args[1].AsString(), u"srvapp:8300");
    }
    EXPECT_EQ(log_->callsOf(u"Procesar").size(), 1u);
  }
}

TEST_F(ThreadRun, LoginRecordAndInputRecordAsTheServerGetsThem) {
  ScriptedRegistration net(kNetProgId, kNetClassId, "net", script_, log_);
  Run();
  auto logins = log_->callsOf(u"ProgramLogin");
  ASSERT_EQ(logins.size(), 1u);
  const Variant& login = logins[0].args[0];
  ASSERT_EQ(ole::VarArrayHighBound(login) - ole::VarArrayLowBound(login) + 1, 9);
  // Position matters as much as content, since the server gets a plain array. The company code is
  // the one integer; the other eight elements are strings.
  const std::pair<ole::TVarType, rtl::String> expected[] = {
      {ole::varOleStr, u"DEMO"},     {ole::varOleStr, u"ADMIN"},  {ole::varOleStr, u"s3creta"},
      {ole::varOleStr, u"A"},        {ole::varInteger, u"1"},     {ole::varOleStr, u"ZInsCalc"},
      {ole::varOleStr, u"10.0.0.5"}, {ole::varOleStr, u"SQLITE"}, {ole::varOleStr, u"N"}};
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ole::VarType(login[i]), expected[i].first);
    EXPECT_EQ(ole::VarToStr(login[i]), expected[i].second);
  }
  // Output: an array with no elements; error text: an empty string.
  EXPECT_TRUE(ole::VarIsArray(logins[0].args[1]));
  // An array without elements has low bound 0 and high bound -1.
  EXPECT_EQ(ole::VarArrayHighBound(logins[0].args[1]), -1);
  EXPECT_EQ(ole::VarType(logins[0].args[2]), ole::varOleStr);
  EXPECT_EQ(logins[0].args[2].AsString(), u"");

  auto procesar = log_->callsOf(u"Procesar");
  ASSERT_EQ(procesar.size(), 1u);
  EXPECT_TRUE(datasnap_test::SameVariant(procesar[0].args[0], InputRecord()));
  // Eleven elements counted from 0 give a high bound of 10.
  EXPECT_EQ(ole::VarArrayHighBound(procesar[0].args[0]), 10);
  EXPECT_EQ(ole::VarArrayHighBound(procesar[0].args[1]), -1);
}

TEST_F(ThreadRun, ItsEndWakesAWaitingUiThread) {
  ScriptedRegistration net(kNetProgId, kNetClassId, "net", script_, log_);
  auto thread = std::make_unique<TThLiquidador>(true);
  thread->SetDataIn(InputRecord());
  thread->Start();
  const bool done = vcl::Application()->WaitForWork([&] { return thread->Finished(); },
                                                    std::chrono::steady_clock::now() + 60s);
  EXPECT_TRUE(done);
  EXPECT_EQ(thread->Resultado(), 0);
}

}  // namespace
