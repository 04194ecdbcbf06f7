#pragma once
// The page's HTTP server on loopback: the page itself, the window's state for the page to
// follow (a long poll on its version), the user's actions and answers, and the error report.
// Every request must come to this server's own host name and carry the access token; any
// other gets 403, on its head alone, and nothing is done. It runs on the application server's
// HTTP layer (server/http): a connection costs no thread until its request is in, so local
// programs that send slow heads cannot hold the page's threads.
#include <functional>
#include <memory>

#include "host/ui/access_token.h"
#include "host/ui/browser_presenter.h"
#include "host/ui/run_actions.h"
#include "host/ui/user_actions.h"
#include "host/ui/window_state.h"

namespace server::http {
class AsyncServer;
struct Request;
struct Response;
}  // namespace server::http

namespace host::ui {

class WebServer {
 public:
  // `close` runs when the page asks the program to end.
  WebServer(const AccessToken& token, WindowState& state, ActionQueue& actions,
            const BrowserPresenter& presenter, RunActions& runs, std::function<void()> close);
  // Stops serving and joins the server's threads.
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Listens on 127.0.0.1:port (0: a free port the system picks) and returns the port. Raises
  // std::runtime_error when the port cannot be had.
  int Start(int port);

 private:
  server::http::Response Route(server::http::Request& req);

  const AccessToken& token_;
  WindowState& state_;
  ActionQueue& actions_;
  const BrowserPresenter& presenter_;
  RunActions& runs_;
  std::function<void()> close_;
  std::unique_ptr<server::http::AsyncServer> http_;
  int port_ = 0;
};

}  // namespace host::ui
