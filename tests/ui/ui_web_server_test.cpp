// The page's server over loopback as another local program or page meets it: bodies it cannot
// bound before reading them, a close posted as a form, heads sent slowly, and a port another
// server holds.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <vector>

#include "host/ui/access_token.h"
#include "host/ui/browser_presenter.h"
#include "host/ui/request_guard.h"
#include "host/ui/user_actions.h"
#include "host/ui/web_server.h"
#include "host/ui/window_state.h"
#include "support/raw_connection.h"

namespace host::ui {
namespace {

class UiWebServer : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = server_.Start(0);
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client_->set_read_timeout(30, 0);
  }

  httplib::Headers WithToken(httplib::Headers headers = {}) {
    headers.emplace("Cookie", TokenCookie(token_).substr(0, TokenCookie(token_).find(';')));
    return headers;
  }

  AccessToken token_;
  WindowState state_;
  ActionQueue actions_{[] {}};
  BrowserPresenter presenter_{state_, std::filesystem::temp_directory_path(), [] {}};
  std::atomic<int> closes_{0};
  // No run: nothing to stop, list or download.
  struct NoRun final : RunActions {
    bool Stop() override { return false; }
    nlohmann::json LastRuns() override { return {{"runs", nlohmann::json::array()}}; }
    std::optional<std::string> ResultsCsv(int, std::string& reason) override {
      reason = "no existe";
      return std::nullopt;
    }
  } runs_;
  WebServer server_{token_, state_, actions_, presenter_, runs_, [this] { ++closes_; }};
  int port_ = 0;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(UiWebServer, BodiesItCannotBoundBeforeReadingAreRefused) {
  // A compressed body is refused whatever it holds; so is a chunked one, whose length
  // httplib would learn only by reading it all.
  auto compressed = client_->Post("/api/action", WithToken({{"Content-Encoding", "gzip"}}),
                                  std::string(1000, '\0'), "application/json");
  ASSERT_TRUE(compressed);
  EXPECT_EQ(compressed->status, 415);
  auto chunked = client_->Post(
      "/api/close", WithToken(),
      [](std::size_t offset, httplib::DataSink& sink) {
        if (offset > (1u << 20)) {
          sink.done();
          return true;
        }
        const std::string piece(64 * 1024, ' ');
        return sink.write(piece.data(), piece.size());
      },
      "application/json");
  EXPECT_TRUE(!chunked || chunked->status == 411) << chunked->status;
  EXPECT_EQ(closes_, 0);
}

TEST_F(UiWebServer, CloseWantsJsonLikeTheOtherActions) {
  const auto form = client_->Post("/api/close", WithToken(), "a=1", "application/x-www-form-urlencoded");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 400);
  const auto plain = client_->Post("/api/close", WithToken(), "{}", "text/plain");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->status, 400);
  EXPECT_EQ(closes_, 0);
  const auto json = client_->Post("/api/close", WithToken(), "{}", "application/json");
  ASSERT_TRUE(json);
  EXPECT_EQ(json->status, 204);
  EXPECT_EQ(closes_, 1);
}

// The run's controls beside the window: a stop wants JSON like every action and says when
// there is no run; results that cannot be had are a 404 with the reason.
TEST_F(UiWebServer, TheRunsControlsRefuseWithTheirReason) {
  const auto form = client_->Post("/api/stop", WithToken(), "a=1", "application/x-www-form-urlencoded");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 400);
  const auto stop = client_->Post("/api/stop", WithToken(), "{}", "application/json");
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->status, 409);
  EXPECT_NE(stop->body.find("No hay una liquidación en curso"), std::string::npos) << stop->body;
  const auto results = client_->Get("/api/results/5.csv", WithToken());
  ASSERT_TRUE(results);
  EXPECT_EQ(results->status, 404);
  EXPECT_NE(results->body.find("no existe"), std::string::npos) << results->body;
  const auto runs = client_->Get("/api/runs", WithToken());
  ASSERT_TRUE(runs);
  EXPECT_EQ(runs->status, 200);
  EXPECT_EQ(runs->body, R"({"runs":[]})");
  const auto stranger = client_->Get("/api/runs");
  ASSERT_TRUE(stranger);
  EXPECT_EQ(stranger->status, 403);
}

// A local program holding many connections in the middle of their heads, far more than the
// page keeps workers, while the page's own requests come: each is answered at once, while the
// slow ones are still held open.
TEST_F(UiWebServer, SlowHeadsHoldNoneOfThePagesRequests) {
  std::vector<std::unique_ptr<test_support::RawConnection>> slow;
  for (int i = 0; i < 64; ++i) {
    slow.push_back(std::make_unique<test_support::RawConnection>(port_));
    ASSERT_TRUE(slow.back()->connected());
    ASSERT_TRUE(
        slow.back()->Send("GET /api/runs HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n"));
  }
  // A poll that waits, beside the quick ones.
  httplib::Client poller("127.0.0.1", port_);
  poller.set_read_timeout(60, 0);
  auto waiting =
      std::async(std::launch::async, [&] { return poller.Get("/api/state?since=1", WithToken()); });
  for (int i = 0; i < 3; ++i) {
    const auto runs = client_->Get("/api/runs", WithToken());
    ASSERT_TRUE(runs);
    EXPECT_EQ(runs->status, 200);
    const auto state = client_->Get("/api/state?since=0", WithToken());
    ASSERT_TRUE(state);
    EXPECT_EQ(state->status, 200);
  }
  state_.PublishProgress({{"phase", "x"}});
  const auto changed = waiting.get();
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->status, 200);
  const auto json = client_->Post("/api/close", WithToken(), "{}", "application/json");
  ASSERT_TRUE(json);
  EXPECT_EQ(json->status, 204);
  for (auto& connection : slow) EXPECT_TRUE(connection->OpenAndQuiet());
}

TEST_F(UiWebServer, APortInUseIsRefusedWithTheReason) {
  WebServer second(token_, state_, actions_, presenter_, runs_, [] {});
  try {
    second.Start(port_);
    FAIL() << "a second server started on a port in use";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("en uso"), std::string::npos) << error.what();
  }
  // The first one still answers everything.
  const auto res = client_->Get("/api/state?since=0", WithToken());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

}  // namespace
}  // namespace host::ui
