// insignias-server against clients that would take it down or misuse it from a browser: heads
// it must refuse before reading a body, bodies it cannot let in whole, slow and idle
// connections, many connections from one address, and a second server on its port.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/datasnap/json_codec.h"
#include "platform/ole/variant.h"
#include "platform/rtl/utf.h"
#include "raw_protocol.h"
#include "server/class_ids.h"
#include "server_fixture.h"
#include "support/raw_connection.h"
#include "support/wait_until.h"

namespace server_test {
namespace {

using namespace std::chrono_literals;
using ole::Variant;

using test_support::RawConnection;
using test_support::StatusOf;

class HttpLimits : public ::testing::Test {
 protected:
  void Serve(std::vector<std::string> args = {}, bool with_log = false) {
    db_.emplace("SQLITE");
    if (with_log) log_ = std::filesystem::path(db_->target()).parent_path() / "server.log";
    process_ = ServerProcess::Serving(db_->target(), log_.string(), std::move(args));
    client_ = std::make_unique<httplib::Client>("127.0.0.1", process_->port());
    client_->set_read_timeout(60, 0);
  }

  std::string Head(const std::string& path, const std::string& extra, std::size_t length) const {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(process_->port()) + "\r\n" +
           extra + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
  }

  // Connects and logs in as demo through HTTP: the token, and the session in *session.
  std::string LoggedIn(rtl::Integer* session) {
    const auto connected = client_->Post(
        "/ds/v1/connect", datasnap::EncodeConnectRequest({server::kRemoteProgId, server::kRemoteClassId}),
        "application/json");
    EXPECT_TRUE(connected);
    const auto token = datasnap::DecodeConnectAnswer(connected->body);
    std::vector<Variant> login{LoginRecord(u"demo", kDemoPassword, 1), ole::VarArrayCreate(0, -1),
                               rtl::String()};
    const auto logged =
        client_->Post("/ds/v1/call", {{"X-Connection", token}},
                      datasnap::EncodeCallRequest(u"ProgramLogin", login), "application/json");
    EXPECT_TRUE(logged);
    const auto answer = datasnap::DecodeCallAnswer(logged->body);
    EXPECT_EQ(answer.result.AsInteger(), 0);
    *session = answer.args[1][0].AsInteger();
    return token;
  }

  static std::string ProgressBody(rtl::Integer session) {
    std::vector<Variant> args{ole::VarArrayOf({Variant(rtl::Integer{1}), Variant(session)}),
                              ole::VarArrayCreate(0, -1), rtl::String()};
    return datasnap::EncodeCallRequest(u"Progreso", args);
  }

  std::int64_t Connections() const { return db_->Scalar("SELECT COUNT(*) FROM SV_CONEX"); }

  // Waits (a minute at most) until the server's log says `text` `times` times.
  bool LogSays(const std::string& text, int times) const {
    return test_support::WaitUntil(
        [&] {
          std::ifstream in(log_);
          const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
          int found = 0;
          for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
          return found >= times;
        },
        60s, 10ms);
  }

  // The status of a health request on a new connection, asked again until it is 200 (a minute
  // at most): the server serves again once it can.
  int HealthOnANewConnection() const {
    int status = 0;
    test_support::WaitUntil([&] {
      RawConnection again(process_->port());
      again.Send("GET /ds/v1/health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(process_->port()) +
                 "\r\nConnection: close\r\n\r\n");
      status = StatusOf(again.ReadToClose());
      return status == 200;
    });
    return status;
  }

  std::optional<TestDatabase> db_;
  std::filesystem::path log_;
  std::unique_ptr<ServerProcess> process_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(HttpLimits, HeadsABrowserPageOrAnEncoderSendsAreRefusedBeforeAnyWork) {
  Serve();
  const std::string connect = datasnap::EncodeConnectRequest({server::kRemoteProgId, server::kRemoteClassId});
  const std::string port = std::to_string(process_->port());
  const struct {
    const char* what;
    std::string head;
    int status;
  } cases[] = {
      {"DNS rebinding", "Host: evil.example:" + port + "\r\nContent-Type: application/json\r\n", 403},
      {"another port", "Host: 127.0.0.1:1\r\nContent-Type: application/json\r\n", 403},
      {"no host", "Content-Type: application/json\r\n", 400},
      {"a form", "Host: 127.0.0.1:" + port + "\r\nContent-Type: text/plain\r\n", 415},
      {"no type", "Host: 127.0.0.1:" + port + "\r\n", 415},
      {"a page",
       "Host: 127.0.0.1:" + port + "\r\nContent-Type: application/json\r\nOrigin: http://evil.example\r\n",
       403},
      {"compressed",
       "Host: 127.0.0.1:" + port + "\r\nContent-Type: application/json\r\nContent-Encoding: gzip\r\n", 415},
  };
  for (const auto& c : cases) {
    RawConnection raw(process_->port());
    ASSERT_TRUE(raw.connected());
    raw.Send("POST /ds/v1/connect HTTP/1.1\r\n" + c.head +
             "Content-Length: " + std::to_string(connect.size()) + "\r\n\r\n" + connect);
    const std::string answer = raw.ReadToClose();
    EXPECT_EQ(StatusOf(answer), c.status) << c.what << ": " << answer;
    EXPECT_NE(answer.find("\"error\""), std::string::npos) << c.what;
  }
  EXPECT_EQ(Connections(), 0) << "a refused request made a connection";
  // The names of the listening address are served, in any letter case.
  for (const std::string& host : {"127.0.0.1:" + port, "LOCALHOST:" + port}) {
    RawConnection raw(process_->port());
    raw.Send("GET /ds/v1/health HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(StatusOf(raw.ReadToClose()), 200) << host;
  }
}

TEST_F(HttpLimits, AllowedNamesAndOriginsComeFromTheSettings) {
  Serve({"--allowed-host", "balancer.example", "--allowed-origin", "https://portal.example"});
  const struct {
    std::string headers;
    int status;
  } cases[] = {
      {"Host: balancer.example:443\r\n", 200},
      {"Host: Balancer.Example\r\n", 200},
      {"Host: balancer.example:443\r\nOrigin: https://portal.example\r\n", 200},
      {"Host: balancer.example:443\r\nOrigin: https://portal.example:8443\r\n", 403},
      {"Host: other.example\r\n", 403},
  };
  for (const auto& c : cases) {
    RawConnection raw(process_->port());
    raw.Send("GET /ds/v1/health HTTP/1.1\r\n" + c.headers + "Connection: close\r\n\r\n");
    EXPECT_EQ(StatusOf(raw.ReadToClose()), c.status) << c.headers;
  }
}

TEST_F(HttpLimits, ABodyPastTheLimitIsRefusedWhetherChunkedOrAnnounced) {
  Serve({"--max-body", "65536"});
  // A chunked body is cut off at the limit, while it comes.
  auto chunked = client_->Post(
      "/ds/v1/connect", {},
      [sent = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
        if (sent >= (std::size_t{64} << 20)) {
          sink.done();
          return true;
        }
        const std::string piece(64 * 1024, ' ');
        sent += piece.size();
        return sink.write(piece.data(), piece.size());
      },
      "application/json");
  EXPECT_TRUE(!chunked || chunked->status == 413) << chunked->status;
  // An announced one is refused on its head, and the refusal reaches the client.
  RawConnection raw(process_->port());
  raw.Send(Head("/ds/v1/connect", "Content-Type: application/json\r\n", std::size_t{1} << 30));
  raw.Send(std::string(1 << 20, ' '));
  const std::string answer = raw.ReadToClose();
  EXPECT_EQ(StatusOf(answer), 413) << answer;
  EXPECT_NE(answer.find("Connection: close"), std::string::npos);
}

TEST_F(HttpLimits, SlowAndIdleConnectionsNeitherStarvePollsNorStayForever) {
  Serve({"--threads", "2", "--request-timeout", "2"});
  rtl::Integer session = 0;
  const auto token = LoggedIn(&session);
  // Far more connections than workers, each in the middle of its head.
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 40; ++i) {
    slow.push_back(std::make_unique<RawConnection>(process_->port()));
    ASSERT_TRUE(slow.back()->connected());
    slow.back()->Send("POST /ds/v1/call HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  }
  for (int i = 0; i < 5; ++i) {
    const auto polled =
        client_->Post("/ds/v1/call", {{"X-Connection", token}}, ProgressBody(session), "application/json");
    ASSERT_TRUE(polled);
    EXPECT_EQ(polled->status, 200);
  }
  // A head that comes a byte at a time ends at the request's deadline, however long it goes on.
  // The pause is the slow client's own pace, not a wait for the server: its 4,000 bytes would take
  // 80 s, so the loop ends when the server closes, on any machine (or at the bound, a failure).
  RawConnection trickle(process_->port());
  const std::string head = Head("/ds/v1/call", "X-Filler: " + std::string(4000, 'x') + "\r\n", 2);
  bool closed = false;
  const auto bound = std::chrono::steady_clock::now() + 60s;
  for (std::size_t i = 0; i < head.size() && !closed && std::chrono::steady_clock::now() < bound; ++i) {
    closed = !trickle.Send(head.substr(i, 1));
    std::this_thread::sleep_for(20ms);
  }
  if (!closed) {
    EXPECT_TRUE(trickle.ReadToClose().empty());
  }
  // The slow ones were closed at their deadline too.
  for (auto& connection : slow) EXPECT_TRUE(connection->ReadToClose().empty());
}

TEST_F(HttpLimits, OneAddressKeepsOnlySoManyConnections) {
  Serve({"--max-client-connections", "3"});
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<RawConnection>(process_->port()));
  // The three are counted once the server took them: a health request on each proves it.
  for (auto& connection : held)
    connection->Send("GET /ds/v1/health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(process_->port()) +
                     "\r\n\r\n");
  RawConnection refused(process_->port());
  const std::string answer = refused.ReadToClose();
  EXPECT_EQ(StatusOf(answer), 503) << answer;
  // Once one closes, a new one is served.
  held.pop_back();
  EXPECT_EQ(HealthOnANewConnection(), 200);
}

// Behind a balancer named by --trusted-proxy, the client is the address the balancer adds to
// X-Forwarded-For: the per-address cap and the login throttle tell two clients apart. From
// any other peer the header is ignored, so a client cannot name itself someone else.
TEST_F(HttpLimits, ClientsThroughATrustedProxyAreToldApartAndAForgedHeaderIsIgnored) {
  Serve({"--trusted-proxy", "127.0.0.1", "--max-client-connections", "2"});
  const int port = process_->port();
  const auto forwarded = [](const std::string& client) { return "X-Forwarded-For: " + client + "\r\n"; };
  const auto health = [&](const std::string& headers, const std::string& source) {
    return StatusOf(Exchange(port,
                             "GET /ds/v1/health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                 "\r\nConnection: close\r\n" + headers + "\r\n",
                             source));
  };

  // Failed logins: each counted under the client's own address.
  EXPECT_NE(LogInRaw(port, u"demo", u"mal", forwarded("198.51.100.1")).status, 0);
  EXPECT_NE(LogInRaw(port, u"otro", u"mal", "X-Forwarded-For: 203.0.113.9, 198.51.100.2\r\n").status, 0);
  EXPECT_NE(LogInRaw(port, u"tercero", u"mal", forwarded("198.51.100.3"), "127.0.0.2").status, 0);
  const auto counted = [&](const std::string& address) {
    return db_->Scalar("SELECT COUNT(*) FROM SV_INTEN WHERE CLA_INTE = 'a:" + address + "'");
  };
  EXPECT_EQ(counted("198.51.100.1"), 1);
  EXPECT_EQ(counted("198.51.100.2"), 1) << "the last entry is the one the balancer added";
  EXPECT_EQ(counted("203.0.113.9"), 0);
  EXPECT_EQ(counted("127.0.0.2"), 1) << "an untrusted peer is counted as itself";
  EXPECT_EQ(counted("198.51.100.3"), 0);
  EXPECT_EQ(counted("127.0.0.1"), 0);

  // One client holds two requests (heads in, bodies still to come): its third is refused,
  // another client's goes through, and so does a forged header from an untrusted peer.
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 2; ++i) {
    held.push_back(std::make_unique<RawConnection>(port));
    ASSERT_TRUE(held.back()->Send(Head("/ds/v1/connect", forwarded("198.51.100.1"), 100)));
  }
  EXPECT_TRUE(test_support::WaitUntil([&] { return health(forwarded("198.51.100.1"), {}) == 503; }));
  EXPECT_EQ(health(forwarded("198.51.100.4"), {}), 200);
  EXPECT_EQ(health(forwarded("198.51.100.1"), "127.0.0.2"), 200);
  // An untrusted peer's connections are its own, whatever they say.
  std::vector<std::unique_ptr<RawConnection>> untrusted;
  for (int i = 0; i < 2; ++i) {
    untrusted.push_back(std::make_unique<RawConnection>(port, "127.0.0.3"));
    ASSERT_TRUE(untrusted.back()->Send(
        Head("/ds/v1/connect", forwarded("198.51.100." + std::to_string(10 + i)), 100)));
  }
  EXPECT_TRUE(
      test_support::WaitUntil([&] { return health(forwarded("198.51.100.12"), "127.0.0.3") == 503; }));
  // Once the client's held requests end, it is served again.
  held.clear();
  EXPECT_TRUE(test_support::WaitUntil([&] { return health(forwarded("198.51.100.1"), {}) == 200; }));
}

TEST_F(HttpLimits, AThrottledLoginHoldsNoWorkerForItsDelay) {
  // One worker for everything but polls: a login that slept on it would hold every other call.
  Serve({"--threads", "1"}, /*with_log=*/true);
  const auto connected = client_->Post(
      "/ds/v1/connect", datasnap::EncodeConnectRequest({server::kRemoteProgId, server::kRemoteClassId}),
      "application/json");
  ASSERT_TRUE(connected);
  const httplib::Headers token{{"X-Connection", datasnap::DecodeConnectAnswer(connected->body)}};
  std::vector<Variant> wrong{LoginRecord(u"demo", u"no-es-la-clave", 1), ole::VarArrayCreate(0, -1),
                             rtl::String()};
  const std::string guess = datasnap::EncodeCallRequest(u"ProgramLogin", wrong);
  // Each failure doubles the wait of the next attempt, up to 4 s from the sixth on.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(client_->Post("/ds/v1/call", token, guess, "application/json"));
  auto throttled = std::async(std::launch::async, [&] {
    httplib::Client own("127.0.0.1", process_->port());
    own.set_read_timeout(60, 0);
    return own.Post("/ds/v1/call", token, guess, "application/json");
  });
  // The attempt is checked at once and only its answer waits: a worker that slept the delay
  // would log the refusal only when it answers.
  ASSERT_TRUE(LogSays("login refused", 6));
  // Meanwhile the one worker answers another call.
  const auto clock = client_->Post(
      "/ds/v1/call", token, datasnap::EncodeCallRequest(u"BuscarFechaServidor", {}), "application/json");
  ASSERT_TRUE(clock);
  EXPECT_EQ(clock->status, 200);
  EXPECT_EQ(throttled.wait_for(0s), std::future_status::timeout) << "the login was not held back";
  const auto refused = throttled.get();
  ASSERT_TRUE(refused);
  EXPECT_EQ(datasnap::DecodeCallAnswer(refused->body).result.AsInteger(), 1);
}

TEST_F(HttpLimits, PastItsDescriptorsTheServerRefusesConnectionsAndGoesOn) {
  // The server inherits a limit of 200 descriptors.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = 200;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  Serve();
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 250; ++i) held.push_back(std::make_unique<RawConnection>(process_->port()));
  // The last ones are past what the server can hold: refused at once, not left waiting.
  const std::string answer = held.back()->ReadToClose();
  EXPECT_EQ(StatusOf(answer), 503) << answer;
  held.clear();
  EXPECT_EQ(HealthOnANewConnection(), 200);
}

TEST_F(HttpLimits, ASecondServerOnAPortInUseIsRefused) {
  Serve();
  const auto log = std::filesystem::path(db_->target()).parent_path() / "second.log";
  std::string output;
  EXPECT_EQ(ServerProcess::Run({"--listen", process_->address(), "--database", db_->target()}, &output,
                               log.string()),
            3);
  EXPECT_EQ(output.find("listening"), std::string::npos) << output;
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("ya está en uso"), std::string::npos) << text;
  // The first still serves every request.
  for (int i = 0; i < 20; ++i) {
    httplib::Client fresh("127.0.0.1", process_->port());
    const auto res = fresh.Get("/ds/v1/health");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
  }
}

}  // namespace
}  // namespace server_test
