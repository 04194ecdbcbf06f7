// Connection reuse of the HTTP transport: reads share one kept-alive connection and survive its
// loss by one more try on a new connection; every other call gets a connection of its own and
// is never sent twice. The server is scripted so a test decides which request finds its
// connection gone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "ole/variant_test_support.h"
#include "platform/datasnap/http_app_server.h"
#include "scripted_http_server.h"

namespace datasnap {
namespace {

using datasnap_test::ScriptedHttpServer;
using ::testing::StartsWith;
using Seen = ScriptedHttpServer::Seen;
using Reply = ScriptedHttpServer::Reply;

constexpr char16_t kProgId[] = u"ZInsCalc.ZInsCalcDmr";
constexpr char kEmptyPacket[] = R"({"fields":[],"rows":[]})";

HttpOptions Quick() {
  HttpOptions options;
  options.connectTimeout = std::chrono::seconds(2);
  options.readTimeout = std::chrono::seconds(20);
  return options;
}

// The protocol's answers, for a call without arguments.
Reply Answer(const Seen& request) {
  if (request.path == "/ds/v1/connect") return {false, R"({"connection":"tok"})"};
  if (request.path == "/ds/v1/records") return {false, kEmptyPacket};
  if (request.path == "/ds/v1/call") return {false, R"({"args":[],"result":{"t":"i4","v":0}})"};
  return {false, "{}"};
}

std::vector<Seen> Requests(const ScriptedHttpServer& server, const std::string& path) {
  std::vector<Seen> out;
  for (const Seen& s : server.seen())
    if (s.path == path) out.push_back(s);
  return out;
}

TEST(HttpKeepAlive, ReadsShareOneConnectionAndOtherCallsOpenTheirOwn) {
  ScriptedHttpServer server(Answer);
  HttpAppServer proxy(server.computerName(), kProgId, u"", Quick());
  for (int i = 0; i < 3; ++i) proxy.GetRecords(u"DtsPQbe", u"SELECT 1", data::TParams());
  proxy.Invoke(u"Progreso", {});
  proxy.Invoke(u"Procesar", {});
  const auto reads = Requests(server, "/ds/v1/records");
  ASSERT_EQ(reads.size(), 3u);
  for (const Seen& r : reads) {
    EXPECT_EQ(r.connection, reads[0].connection);
    EXPECT_FALSE(r.asksToClose);
  }
  const auto calls = Requests(server, "/ds/v1/call");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].connection, reads[0].connection);  // Progreso reads
  EXPECT_EQ(calls[0].onConnection, 3);
  EXPECT_NE(calls[1].connection, reads[0].connection);  // Procesar does not
  EXPECT_EQ(calls[1].onConnection, 0);
  EXPECT_TRUE(calls[1].asksToClose);
  EXPECT_TRUE(Requests(server, "/ds/v1/connect").at(0).asksToClose);
}

TEST(HttpKeepAlive, AReadWhoseKeptConnectionIsLostIsSentOnceMoreAndSucceeds) {
  // The server drops the second request on a kept connection without answering, once: what a
  // client sees when the server closes an idle connection just as the request goes out.
  std::atomic<int> dropped{0};
  ScriptedHttpServer server([&](const Seen& request) {
    if (request.path == "/ds/v1/records" && request.onConnection > 0 && dropped++ == 0)
      return Reply{true, ""};
    return Answer(request);
  });
  HttpAppServer proxy(server.computerName(), kProgId, u"", Quick());
  proxy.GetRecords(u"DtsPQbe", u"SELECT 1", data::TParams());
  EXPECT_NO_THROW(proxy.GetRecords(u"DtsPQbe", u"SELECT 1", data::TParams()));
  const auto reads = Requests(server, "/ds/v1/records");
  ASSERT_EQ(reads.size(), 3u);
  EXPECT_EQ(reads[2].onConnection, 0);  // the retry went on a new connection
  EXPECT_EQ(dropped.load(), 1);
}

// An answer that stops halfway (its rows are sent as they are read) is a lost connection, never
// the rows that came, and the read is not sent again: the server did answer it.
TEST(HttpKeepAlive, AnAnswerCutHalfwayIsALostConnectionAndIsNotAskedAgain) {
  std::string rows = R"({"fields":[{"dataType":"integer","name":"A","required":false,"size":0}],"rows":[)"
                     "\n";
  for (int i = 0; i < 200; ++i) rows += (i ? "," : "") + std::string(R"([{"t":"i4","v":7}])") + "\n";
  rows += "]}";
  ScriptedHttpServer server([&](const Seen& request) {
    if (request.path == "/ds/v1/records" && request.onConnection > 0)
      return Reply{false, rows, rows.size() / 2};
    return Answer(request);
  });
  HttpAppServer proxy(server.computerName(), kProgId, u"", Quick());
  proxy.GetRecords(u"DtsPQbe", u"SELECT 1", data::TParams());
  EXPECT_THAT(ErrorOf([&] { proxy.GetRecords(u"DtsPQbe", u"SELECT 1", data::TParams()); }),
              StartsWith("EOleException: Se perdió la conexión con el servidor de aplicaciones"));
  EXPECT_EQ(Requests(server, "/ds/v1/records").size(), 2u);
}

TEST(HttpKeepAlive, ReadsGoOnAfterTheServerRestarts) {
  ScriptedHttpServer server(Answer);
  HttpAppServer proxy(server.computerName(), kProgId, u"", Quick());
  proxy.GetRecords(u"DtsPQbe", u"SELECT 1", data::TParams());
  server.closeConnections();
  EXPECT_NO_THROW(proxy.GetRecords(u"DtsPQbe", u"SELECT 1", data::TParams()));
  EXPECT_NO_THROW(proxy.Invoke(u"BuscarFechaServidor", {}));
  EXPECT_EQ(Requests(server, "/ds/v1/records").size(), 2u);
}

TEST(HttpKeepAlive, AReadThatKeepsFailingIsTriedTwiceAtMost) {
  std::atomic<int> reads{0};
  ScriptedHttpServer server([&](const Seen& request) {
    if (request.path == "/ds/v1/records" && reads++ > 0) return Reply{true, ""};
    return Answer(request);
  });
  HttpAppServer proxy(server.computerName(), kProgId, u"", Quick());
  proxy.GetRecords(u"DtsPQbe", u"SELECT 1", data::TParams());
  EXPECT_THAT(ErrorOf([&] { proxy.GetRecords(u"DtsPQbe", u"SELECT 1", data::TParams()); }),
              StartsWith("EOleException: Se perdió la conexión con el servidor de aplicaciones"));
  EXPECT_EQ(reads.load(), 3);
}

TEST(HttpKeepAlive, AReadThatTimesOutIsNotAskedAgain) {
  std::atomic<int> reads{0};
  // The second read gets no answer until the client has given up on it.
  std::promise<void> given_up;
  const std::shared_future<void> answer_later = given_up.get_future().share();
  ScriptedHttpServer server([&](const Seen& request) {
    if (request.path == "/ds/v1/records" && reads++ > 0) {
      answer_later.wait();
      return Reply{true, ""};
    }
    return Answer(request);
  });
  HttpOptions options = Quick();
  // Long enough for every other answer on a loaded machine; the test waits it out once.
  options.readTimeout = std::chrono::seconds(3);
  HttpAppServer proxy(server.computerName(), kProgId, u"", options);
  proxy.GetRecords(u"DtsPQbe", u"SELECT 1", data::TParams());
  EXPECT_THAT(ErrorOf([&] { proxy.GetRecords(u"DtsPQbe", u"SELECT 1", data::TParams()); }),
              StartsWith("EOleException: Se perdió la conexión con el servidor de aplicaciones"));
  EXPECT_EQ(reads.load(), 2);
  given_up.set_value();
}

class NotRepeatable : public ::testing::TestWithParam<const char16_t*> {};

TEST_P(NotRepeatable, ACallWhoseConnectionIsLostFailsAndIsNeverSentTwice) {
  ScriptedHttpServer server([](const Seen& request) {
    if (request.path == "/ds/v1/call") return Reply{true, ""};
    return Answer(request);
  });
  HttpAppServer proxy(server.computerName(), kProgId, u"", Quick());
  proxy.GetRecords(u"DtsPQbe", u"SELECT 1", data::TParams());  // a kept connection exists
  EXPECT_EQ(ErrorOf([&] { proxy.Invoke(GetParam(), {}); }),
            "EOleException: Se perdió la conexión con el servidor de aplicaciones " +
                rtl::ToUtf8(server.computerName()) +
                ": no llegó la respuesta (el servidor cerró la conexión o no respondió a tiempo)");
  const auto calls = Requests(server, "/ds/v1/call");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].onConnection, 0);
}

INSTANTIATE_TEST_SUITE_P(Methods, NotRepeatable,
                         ::testing::Values(u"Procesar", u"EjecutarSQL", u"ProgramLogin", u"Set_Appserver"),
                         [](const auto& info) { return rtl::ToUtf8(info.param); });

}  // namespace
}  // namespace datasnap
