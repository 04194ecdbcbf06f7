// The HTTP transport against a test server: sessions and tokens, answers out of protocol,
// limits and timeouts, and a server that dies in the middle of a call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <future>

#include "child_server_process.h"
#include "echo_app_server.h"
#include "ole/variant_test_support.h"
#include "platform/datasnap/apartment.h"
#include "platform/datasnap/dcom_connection.h"
#include "platform/datasnap/http_app_server.h"
#include "platform/datasnap/json_codec.h"
#include "support/free_port.h"
#include "support/scoped_env.h"
#include "test_http_server.h"

namespace datasnap {
namespace {

using datasnap_test::TestHttpServer;
using ole::Variant;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr char16_t kProgId[] = u"ZInsCalc.ZInsCalcDmr";

std::unique_ptr<IAppServer> Echo() { return std::make_unique<datasnap_test::EchoAppServer>(); }

std::string Name(const std::u16string& computerName) { return rtl::ToUtf8(computerName); }

HttpOptions Quick() {
  HttpOptions options;
  options.connectTimeout = std::chrono::seconds(2);
  // Far shorter than the default of 24 hours, with which an answer that never comes would hang the
  // whole test run.
  options.readTimeout = std::chrono::seconds(20);
  return options;
}

TEST(HttpAppServer, OneSessionPerProxyEndedOnDisconnect) {
  TestHttpServer server(Echo);
  {
    HttpAppServer proxy(server.computerName(), kProgId, u"{G}", Quick());
    HttpAppServer other(server.computerName(), kProgId, u"{G}", Quick());
    // The constructor already opens the session, so two proxies count as two before either has
    // made a call.
    EXPECT_EQ(server.openSessions(), 2);
    Variant n(rtl::Integer{1}), m(rtl::Integer{10});
    proxy.Invoke(u"Increment", std::span<Variant>(&n, 1));
    other.Invoke(u"Increment", std::span<Variant>(&m, 1));
    // The results 2 and 11 show that each answer went back to the variable of the proxy that
    // asked.
    EXPECT_EQ(n.AsInteger(), 2);
    EXPECT_EQ(m.AsInteger(), 11);
    EXPECT_EQ(proxy.ServerText(), Name(server.computerName()));
    proxy.Disconnect();
    // Only the session of the proxy that disconnected has ended; the other one is still open.
    EXPECT_EQ(server.openSessions(), 1);
    EXPECT_THAT(ErrorOf([&] { proxy.Invoke(u"Echo", {}); }), HasSubstr("está cerrada"));
  }
  // Leaving the block destroys both proxies. That ends the remaining session, and the one already
  // disconnected is not counted twice.
  EXPECT_EQ(server.openSessions(), 0);
}

TEST(HttpAppServer, AnUnknownTokenIsARefusedConnection) {
  TestHttpServer server(Echo);
  HttpAppServer proxy(server.computerName(), kProgId, u"", Quick());
  // The server forgets its tokens while the proxy goes on sending the one it holds.
  server.dropSessions();
  EXPECT_EQ(ErrorOf([&] { proxy.Invoke(u"Echo", {}); }), "EOleException: El servidor de aplicaciones " +
                                                             Name(server.computerName()) +
                                                             " rechazó la conexión: Conexión desconocida");
  // Record requests carry the token too and must be refused in the same way as calls.
  EXPECT_THAT(ErrorOf([&] { proxy.GetRecords(u"DtsPEmpl", u"", data::TParams()); }),
              HasSubstr("rechazó la conexión"));
}

TEST(HttpAppServer, NoServerListeningIsAClearError) {
  const std::string name = "127.0.0.1:" + std::to_string(test_support::FreeLoopbackPort());
  // Construction connects at once, so the error comes from the constructor and no proxy is left
  // behind.
  EXPECT_EQ(ErrorOf([&] { HttpAppServer(rtl::FromUtf8(name), kProgId, u"", Quick()); }),
            "EOleException: No se pudo conectar con el servidor de aplicaciones " + name +
                ": no se pudo abrir la conexión");
}

TEST(HttpAppServer, ComputerNamesOtherThanHostAndPortAreRefused) {
  // Covers ports just outside 1 to 65535, a missing port, a missing host, a scheme, a path, a
  // space, an unclosed or malformed IPv6 bracket, and text after the port digits.
  for (const char16_t* name : {u"srv:0", u"srv:65536", u"srv:", u":8211", u"http://srv", u"srv/x", u"a b",
                               u"[::1", u"[zz]:1", u"srv:80x"}) {
    EXPECT_EQ(ErrorOf([&] { HttpAppServer(name, kProgId, u"", Quick()); }),
              "EOleException: Nombre de servidor de aplicaciones no válido: \"" + rtl::ToUtf8(name) + "\"");
  }
}

struct CannedCase {
  const char* name;
  const char* path;
  int status;
  std::string body;
  std::string says;
  // GoogleTest finds this through the argument type and prints the case name in place of the raw
  // bytes of the struct.
  friend void PrintTo(const CannedCase& c, std::ostream* os) { *os << c.name; }
};

class OutOfProtocol : public ::testing::TestWithParam<CannedCase> {};

TEST_P(OutOfProtocol, AnswerIsAClearErrorNeverASuccess) {
  const CannedCase& c = GetParam();
  TestHttpServer server(Echo);
  HttpAppServer proxy(server.computerName(), kProgId, u"", Quick());
  // Set after the proxy has connected, so the session is a real one and only the answer under test
  // is replaced.
  server.cannedAnswer(c.path, c.status, c.body);
  Variant arg(u"x");
  const std::string error = ErrorOf([&] {
    // The path of the case decides which operation is made, so that the request meets the canned
    // answer.
    if (std::string(c.path) == "/ds/v1/call")
      proxy.Invoke(u"Echo", std::span<Variant>(&arg, 1));
    else
      proxy.GetRecords(u"DtsPEmpl", u"", data::TParams());
  });
  // Compares the beginning only, since the full text goes on with details such as the port, which
  // changes between runs.
  EXPECT_THAT(error, StartsWith(c.says));
  // A rejected answer must not be applied in part. The noResult case does carry a readable
  // argument "y", yet arg has to remain "x".
  EXPECT_EQ(arg.AsString(), u"x");
}

// Each answer breaks one rule: 70000 does not fit the 16 bits of an i2, one argument was sent and
// none came back, a row has no value for its single field. With status 400 the error body is
// readable, so its message is shown, but as EOleException and not as the class it names.
INSTANTIATE_TEST_SUITE_P(
    Answers, OutOfProtocol,
    ::testing::Values(
        CannedCase{"notJson", "/ds/v1/call", 200, "<html>",
                   "EProtocolError: Respuesta no válida del servidor"},
        CannedCase{"noResult", "/ds/v1/call", 200, R"({"args":[{"t":"str","v":"y"}]})",
                   "EProtocolError: Respuesta no válida"},
        CannedCase{"argsMissingOne", "/ds/v1/call", 200, R"({"result":{"t":"empty"},"args":[]})",
                   "EProtocolError: Respuesta no válida del servidor de aplicaciones 127.0.0.1"},
        CannedCase{"badValue", "/ds/v1/call", 200,
                   R"({"result":{"t":"i2","v":70000},"args":[{"t":"empty"}]})",
                   "EProtocolError: Respuesta no válida"},
        CannedCase{"serverFault", "/ds/v1/call", 500, "Internal Server Error",
                   "EOleException: El servidor de aplicaciones 127.0.0.1"},
        CannedCase{"badRequestBody", "/ds/v1/call", 400,
                   R"({"error":{"class":"EProtocolError","message":"Mensaje mal formado: args"}})",
                   "EOleException: Mensaje mal formado: args"},
        CannedCase{"packetRowTooShort", "/ds/v1/records", 200,
                   R"({"fields":[{"name":"A","dataType":"integer","size":0,"required":false}],"rows":[[]]})",
                   "EProtocolError: Respuesta no válida"},
        CannedCase{"emptyObjectAsPacket", "/ds/v1/records", 200, "{}",
                   "EProtocolError: Respuesta no válida"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpAppServer, ATokenThatCouldInjectHeadersIsRefused) {
  TestHttpServer server(Echo);
  // In a raw string the \r\n stays as JSON escapes and becomes a real line break only when the
  // client parses the answer. Sent back in a header, it would start a second header line.
  server.cannedAnswer("/ds/v1/connect", 200, R"({"connection":"abc\r\nX-Other: 1"})");
  EXPECT_THAT(ErrorOf([&] { HttpAppServer(server.computerName(), kProgId, u"", Quick()); }),
              HasSubstr("testigo de conexión no válido"));
}

TEST(HttpAppServer, AnswersBeyondThePayloadLimitAreRefused) {
  TestHttpServer server(Echo);
  HttpOptions options = Quick();
  // Large enough for the short connect answer, so the constructor succeeds and only the echoed
  // text goes over the limit.
  options.maxPayload = 1000;
  HttpAppServer proxy(server.computerName(), kProgId, u"", options);
  Variant big(rtl::String(600, u'ñ'));  // 1200 bytes of UTF-8 each way
  EXPECT_THAT(ErrorOf([&] { proxy.Invoke(u"Echo", std::span<Variant>(&big, 1)); }),
              HasSubstr("supera el límite de 1000 bytes"));
}

TEST(HttpAppServer, AnAnswerLaterThanTheReadTimeoutIsALostConnection) {
  TestHttpServer server(Echo);
  HttpOptions options = Quick();
  // The server sleeps 1000 ms, so the client gives up about 800 ms before an answer could arrive.
  // Connecting is also subject to this limit.
  options.readTimeout = std::chrono::milliseconds(200);
  HttpAppServer proxy(server.computerName(), kProgId, u"", options);
  Variant ms(rtl::Integer{1000});
  EXPECT_EQ(ErrorOf([&] { proxy.Invoke(u"Slow", std::span<Variant>(&ms, 1)); }),
            "EOleException: Se perdió la conexión con el servidor de aplicaciones " +
                Name(server.computerName()) +
                ": no llegó la respuesta (el servidor cerró la conexión o no respondió a tiempo)");
}

TEST(HttpAppServer, SettingsComeFromTheEnvironment) {
  {
    const test_support::ScopedEnv read("INSIGNIAS_SERVER_READ_TIMEOUT", "0.25");
    const test_support::ScopedEnv connect("INSIGNIAS_SERVER_CONNECT_TIMEOUT", nullptr);
    const HttpOptions options = HttpOptions::FromEnvironment();
    // The setting is in seconds and may have a fraction: "0.25" gives 250 ms.
    EXPECT_EQ(options.readTimeout, std::chrono::milliseconds(250));
    EXPECT_EQ(options.connectTimeout, std::chrono::seconds(5));
  }
  const HttpOptions defaults = HttpOptions::FromEnvironment();
  EXPECT_EQ(defaults.readTimeout, std::chrono::hours(24));
  // Not a number, zero, negative, and a number followed by a unit: each is reported with its text
  // and not replaced by the default.
  for (const char* bad : {"abc", "0", "-1", "5s"}) {
    const test_support::ScopedEnv read("INSIGNIAS_SERVER_CONNECT_TIMEOUT", bad);
    EXPECT_EQ(
        ErrorOf([] { HttpOptions::FromEnvironment(); }),
        std::string("EOleException: Valor no válido para INSIGNIAS_SERVER_CONNECT_TIMEOUT: \"") + bad + "\"");
  }
}

TEST(HttpAppServer, AServerKilledDuringACallIsALostConnectionNotASuccess) {
  datasnap_test::ChildServerProcess child;
  // Must come before the connection, which needs an initialised thread to open and is then
  // destroyed first.
  const TCoInitializer apartment;
  TDCOMConnection connection(nullptr);
  connection.SetComputerName(child.computerName());
  connection.SetServerName(kProgId);
  connection.Open();
  Variant n(rtl::Integer{1});
  connection.Invoke(u"Increment", {&n});
  // Confirms that the reports of the child arrive before the test relies on one to time the kill.
  ASSERT_TRUE(child.waitForLine("call Increment", std::chrono::seconds(10)));

  // ChildServerProcess has no locking, so the main thread leaves child alone until get() has
  // returned.
  auto killer = std::async(std::launch::async, [&] {
    // The server reports a call before it starts to work on it, so this line means that Slow is
    // running and still has its answer to send.
    const bool started = child.waitForLine("call Slow", std::chrono::seconds(10));
    // Kills even when the line never came, or the main thread would sit in Invoke until its own
    // timeout.
    child.kill();
    return started;
  });
  // One minute is far longer than the 10 seconds the killer may wait, so a normal answer cannot
  // arrive before the kill.
  Variant ms(rtl::Integer{60000});
  const std::string error = ErrorOf([&] { connection.Invoke(u"Slow", {&ms}); });
  // If the call was never seen to start, the kill did not fall in the middle of it and the error
  // below would prove nothing.
  ASSERT_TRUE(killer.get());
  const std::string lost = "EOleException: Se perdió la conexión con el servidor de aplicaciones " +
                           Name(child.computerName()) + ": ";
  EXPECT_THAT(error, StartsWith(lost));
  EXPECT_EQ(ms.AsInteger(), 60000);
  // The next call finds nobody and says so; closing does not hang or raise.
  EXPECT_THAT(ErrorOf([&] { connection.Invoke(u"Increment", {&n}); }), StartsWith(lost));
  // Still the 2 from the first Increment: the failed call did not touch its argument.
  EXPECT_EQ(n.AsInteger(), 2);
  // The server can no longer be told that the session ends, and that must not turn closing into an
  // error.
  EXPECT_NO_THROW(connection.Close());
}

}  // namespace
}  // namespace datasnap
