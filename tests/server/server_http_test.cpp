// insignias-server as a hostile or ordinary client meets it on the wire: bodies out of protocol,
// oversized requests, tokens it does not know, the health answer, the command line; and two
// processes on one PostgreSQL answering for the same connection.
#include <gtest/gtest.h>

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/datasnap/class_registry.h"
#include "platform/datasnap/json_codec.h"
#include "platform/datasnap/late_bound_call.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "server/class_ids.h"
#include "server_fixture.h"

namespace server_test {
namespace {

using ole::Variant;

class HttpWire : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    db_.emplace(GetParam());
    process_ = ServerProcess::Serving(db_->target());
    client_ = std::make_unique<httplib::Client>("127.0.0.1", process_->port());
    client_->set_read_timeout(30, 0);
  }

  std::string Connect() {
    const auto res = client_->Post(
        "/ds/v1/connect", datasnap::EncodeConnectRequest({server::kRemoteProgId, server::kRemoteClassId}),
        "application/json");
    EXPECT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    return datasnap::DecodeConnectAnswer(res->body);
  }

  httplib::Result Post(const std::string& path, const std::string& body, const std::string& token) {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("X-Connection", token);
    return client_->Post(path.c_str(), headers, body, "application/json");
  }

  // An error body with a message; fails the test otherwise.
  static void ExpectErrorBody(const std::string& body) {
    EXPECT_THROW(datasnap::RaiseIfErrorBody(body), rtl::Exception) << body;
  }

  std::optional<TestDatabase> db_;
  std::unique_ptr<ServerProcess> process_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_P(HttpWire, HealthNamesTheVersionAndTheDatabase) {
  const auto res = client_->Get("/ds/v1/health");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  const auto health = datasnap::DecodeHealthAnswer(res->body);
  EXPECT_EQ(health.status, "ok");
  EXPECT_FALSE(health.version.empty());
  EXPECT_EQ(health.database, db_->is_pg() ? "postgresql" : "sqlite");
}

TEST_P(HttpWire, HealthIsNotOkWhileTheDatabaseCannotBeWritten) {
  // PostgreSQL turned read-only for new sessions; SQLite's write lock held by the test.
  std::unique_ptr<dac::Connection> locker;
  if (db_->is_pg()) {
    db_->Exec(
        "DO $$ BEGIN EXECUTE 'ALTER DATABASE ' || quote_ident(current_database()) || "
        "' SET default_transaction_read_only = on'; END $$");
  } else {
    locker = db_->Open();
    locker->begin(dac::TxMode::Immediate);
  }
  auto fresh = ServerProcess::Serving(db_->target());
  httplib::Client client("127.0.0.1", fresh->port());
  client.set_read_timeout(60, 0);
  const auto res = client.Get("/ds/v1/health");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 503);
  EXPECT_NE(res->body.find("no admite escrituras"), std::string::npos) << res->body;
  if (locker) locker->rollback();
}

TEST_P(HttpWire, BodiesOutOfProtocolAnswer400) {
  const auto token = Connect();
  struct Case {
    const char* path;
    std::string body;
  };
  const Case cases[] = {
      {"/ds/v1/connect", "{not json"},
      {"/ds/v1/connect", "[]"},
      {"/ds/v1/call", "{\"method\": \"ProgramLogin\", \"args\": [{\"t\": \"i2\", \"v\": 99999}]}"},
      {"/ds/v1/call", "{\"method\": 5}"},
      {"/ds/v1/call", std::string("{\"method\": \"Progreso\", \"args\": [") + std::string(100, '[') + "]}"},
      {"/ds/v1/records", "{\"provider\": \"DtsPQbe\", \"commandText\": \"x\", \"params\": [{\"name\": 1}]}"},
      {"/ds/v1/records", std::string("\x00\xff", 2)},
  };
  for (const auto& c : cases) {
    const auto res = Post(c.path, c.body, token);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, 400) << c.path << " " << c.body.substr(0, 80);
    ExpectErrorBody(res->body);
  }
  // The connection still works afterwards.
  const auto clock = Post("/ds/v1/call", datasnap::EncodeCallRequest(u"BuscarFechaServidor", {}), token);
  ASSERT_TRUE(clock);
  EXPECT_EQ(clock->status, 200);
}

TEST_P(HttpWire, AnOversizedBodyIsRefusedUnread) {
  const auto token = Connect();
  const std::string huge = "{\"method\": \"DiviPol\", \"args\": [{\"t\": \"str\", \"v\": \"" +
                           std::string(9u << 20, 'x') + "\"}]}";
  const auto res = Post("/ds/v1/call", huge, token);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 413);
  ExpectErrorBody(res->body);
}

TEST_P(HttpWire, UnknownOrMissingTokensAnswer401) {
  const auto call = datasnap::EncodeCallRequest(u"BuscarFechaServidor", {});
  for (const std::string& token :
       {std::string(), std::string(64, 'a'), std::string("../../etc/passwd"), std::string(64, 'Z')}) {
    const auto res = Post("/ds/v1/call", call, token);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401) << token;
    ExpectErrorBody(res->body);
  }
  // A disconnected token is unknown from then on.
  const auto token = Connect();
  ASSERT_EQ(Post("/ds/v1/disconnect", "{}", token)->status, 200);
  EXPECT_EQ(Post("/ds/v1/call", call, token)->status, 401);
  EXPECT_EQ(Post("/ds/v1/records",
                 datasnap::EncodeRecordsRequest(u"DtsPTemporal", u"select * from gn_paise", {}), token)
                ->status,
            401);
}

TEST_P(HttpWire, AnUnknownClassOrRouteIsRefused) {
  const auto res = client_->Post("/ds/v1/connect", datasnap::EncodeConnectRequest({u"Otra.Clase", u""}),
                                 "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_THROW(datasnap::DecodeConnectAnswer(res->body), rtl::Exception);
  const auto missing = client_->Get("/ds/v1/nada");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  ExpectErrorBody(missing->body);
}

INSTANTIATE_TEST_SUITE_P(Drivers, HttpWire, ::testing::Values("SQLITE", "PG"),
                         [](const auto& info) { return info.param; });

TEST(ServerProgram, HelpDescribesTheOptions) {
  std::string output;
  ASSERT_EQ(ServerProcess::Run({"--help"}, &output), 0);
  for (const char* option :
       {"--listen", "--database", "--init-demo", "--init", "--upgrade", "--insecure", "--statement-timeout",
        "--max-answer-bytes", "--password-checks", "--stop-grace"})
    EXPECT_NE(output.find(option), std::string::npos) << option;
}

TEST(ServerProgram, RefusesToListenBeyondLoopbackWithoutTls) {
  EXPECT_EQ(ServerProcess::Run({"--listen", "0.0.0.0:0", "--database", "/nonexistent/x.db"}), 2);
}

TEST(ServerProgram, InitDemoNeedsThePasswordFromTheEnvironment) {
  TestDatabase empty("SQLITE", /*with_fixture=*/false);
  ::unsetenv("INSIGNIAS_PASSWORD");
  EXPECT_EQ(ServerProcess::Run({"--database", empty.target(), "--init-demo", "3"}), 2);
}

TEST(ServerProgram, LogsLoginsWithoutThePassword) {
  TestDatabase db("SQLITE");
  const auto log = std::filesystem::path(db.target()).parent_path() / "server.log";
  {
    auto process = ServerProcess::Serving(db.target(), log.string());
    auto server = datasnap::ClassRegistry::CreateObject(rtl::FromUtf8(process->address()),
                                                        server::kRemoteProgId, server::kRemoteClassId);
    Variant record = LoginRecord(u"demo", u"secreto-fallido", 1), output, error;
    EXPECT_EQ(datasnap::Invoke(*server, u"ProgramLogin", {&record, &output, &error}).AsInteger(), 1);
    LogIn(*server, u"demo", kDemoPassword, 1);
  }
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("login refused: user 'demo'"), std::string::npos) << text;
  EXPECT_NE(text.find("login: user 'demo'"), std::string::npos) << text;
  EXPECT_EQ(text.find("secreto-fallido"), std::string::npos);
  EXPECT_EQ(text.find(rtl::ToUtf8(kDemoPassword)), std::string::npos);
}

TEST(ServerProgram, ServesHttpsWithTheGivenCertificate) {
  TestDatabase db("SQLITE");
  const auto folder = std::filesystem::path(db.target()).parent_path();
  const auto cert = (folder / "cert.pem").string(), key = (folder / "key.pem").string();
  const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -keyout '" +
                           key + "' -out '" + cert + "' > /dev/null 2>&1";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "openssl cannot make a test certificate";
  auto process = ServerProcess::Serving(db.target(), {}, {"--tls-cert", cert, "--tls-key", key});
  httplib::SSLClient tls("127.0.0.1", process->port());
  tls.enable_server_certificate_verification(false);
  const auto res = tls.Get("/ds/v1/health");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  httplib::Client plain("127.0.0.1", process->port());
  plain.set_read_timeout(5, 0);
  const auto refused = plain.Get("/ds/v1/health");
  EXPECT_TRUE(!refused || refused->status != 200);
}

// Two processes over one PostgreSQL: the state of a connection lives in the database.
TEST(TwoServers, AnswerForTheSameConnection) {
  TestDatabase db("PG");
  auto first = ServerProcess::Serving(db.target());
  auto second = ServerProcess::Serving(db.target());
  httplib::Client a("127.0.0.1", first->port()), b("127.0.0.1", second->port());
  const auto connected = a.Post(
      "/ds/v1/connect", datasnap::EncodeConnectRequest({server::kRemoteProgId, server::kRemoteClassId}),
      "application/json");
  ASSERT_TRUE(connected);
  const auto token = datasnap::DecodeConnectAnswer(connected->body);
  const httplib::Headers headers{{"X-Connection", token}};

  // Logged in through the first, called through the second.
  std::vector<Variant> login{LoginRecord(u"demo", kDemoPassword, 1), ole::VarArrayCreate(0, -1),
                             rtl::String()};
  const auto logged =
      a.Post("/ds/v1/call", headers, datasnap::EncodeCallRequest(u"ProgramLogin", login), "application/json");
  ASSERT_TRUE(logged);
  const auto answer = datasnap::DecodeCallAnswer(logged->body);
  ASSERT_EQ(answer.result.AsInteger(), 0);
  const auto session = answer.args[1][0].AsInteger();

  std::vector<Variant> progress{ole::VarArrayOf({Variant(rtl::Integer{1}), Variant(session)}),
                                ole::VarArrayCreate(0, -1), rtl::String()};
  const auto polled =
      b.Post("/ds/v1/call", headers, datasnap::EncodeCallRequest(u"Progreso", progress), "application/json");
  ASSERT_TRUE(polled);
  const auto progress_answer = datasnap::DecodeCallAnswer(polled->body);
  EXPECT_EQ(progress_answer.result.AsInteger(), 0) << rtl::ToUtf8(progress_answer.args[2].AsString());

  // Disconnected through the second, unknown to the first.
  ASSERT_EQ(b.Post("/ds/v1/disconnect", headers, "{}", "application/json")->status, 200);
  EXPECT_EQ(a.Post("/ds/v1/call", headers, datasnap::EncodeCallRequest(u"BuscarFechaServidor", {}),
                   "application/json")
                ->status,
            401);
}

}  // namespace
}  // namespace server_test
