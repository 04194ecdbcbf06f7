// The page's server over loopback as another local program or page meets it: bodies it cannot
// bound before reading them, a close posted as a form, and a port another server holds.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <filesystem>

#include "host/ui/access_token.h"
#include "host/ui/browser_presenter.h"
#include "host/ui/request_guard.h"
#include "host/ui/user_actions.h"
#include "host/ui/web_server.h"
#include "host/ui/window_state.h"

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
  WebServer server_{token_, state_, actions_, presenter_, [this] { ++closes_; }};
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

TEST_F(UiWebServer, APortInUseIsRefusedWithTheReason) {
  WebServer second(token_, state_, actions_, presenter_, [] {});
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
