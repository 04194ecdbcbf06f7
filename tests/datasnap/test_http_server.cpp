/*
 * Puts server objects made by a factory behind four POST paths on a loopback port, for clients
 * under test. Connecting creates an object and answers with a token; calls and record requests
 * carry that token in X-Connection and run on that object until it is disconnected or dropped.
 * httplib listens on a thread of its own and may run handlers concurrently, so mutex_ guards the
 * sessions, canned answers and token counter, while each session has a mutex for its object.
 */
#include "test_http_server.h"

#include <httplib.h>

#include <chrono>
#include <functional>
#include <random>

#include "platform/datasnap/json_codec.h"
#include "platform/rtl/exceptions.h"

namespace datasnap_test {

// Held by shared_ptr: a request that has found its session keeps the object alive even if the
// session is removed meanwhile.
struct TestHttpServer::Session {
  std::unique_ptr<datasnap::IAppServer> object;
  std::mutex mutex;  // one call at a time per object
};

namespace {

constexpr char kJson[] = "application/json";

std::string RandomToken(unsigned long long serial) {
  std::random_device device;
  // The serial keeps the tokens of one server distinct whatever the random part turns out to be;
  // the first begins "t1-".
  std::string token = "t" + std::to_string(serial) + "-";
  for (int i = 0; i < 4; ++i) token += std::to_string(device());
  return token;
}

}  // namespace

TestHttpServer::TestHttpServer(datasnap::ServerFactory factory)
    : factory_(std::move(factory)), server_(std::make_unique<httplib::Server>()) {
  route();
  // Binding comes before the thread starts, so the port is known when the constructor returns and
  // a failure throws with no thread to join. Waiting until the server runs keeps a client, or the
  // destructor's stop(), from coming too early.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("test server: no port");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestHttpServer::~TestHttpServer() {
  server_->stop();
  thread_.join();
}

std::u16string TestHttpServer::computerName() const {
  const std::string text = "127.0.0.1:" + std::to_string(port_);
  return std::u16string(text.begin(), text.end());
}

void TestHttpServer::cannedAnswer(const std::string& path, int status, std::string body) {
  const std::lock_guard lock(mutex_);
  canned_[path] = Canned{status, std::move(body)};
}

void TestHttpServer::dropSessions() {
  const std::lock_guard lock(mutex_);
  sessions_.clear();
}

int TestHttpServer::openSessions() const {
  const std::lock_guard lock(mutex_);
  return static_cast<int>(sessions_.size());
}

std::shared_ptr<TestHttpServer::Session> TestHttpServer::find(const std::string& token) const {
  const std::lock_guard lock(mutex_);
  // A request without the header looks up an empty token, which matches none, as each begins with
  // "t".
  const auto it = sessions_.find(token);
  return it == sessions_.end() ? nullptr : it->second;
}

bool TestHttpServer::canned(const std::string& path, int& status, std::string& body) const {
  const std::lock_guard lock(mutex_);
  const auto it = canned_.find(path);
  if (it == canned_.end()) return false;
  status = it->second.status;
  body = it->second.body;
  return true;
}

void TestHttpServer::route() {
  // A canned answer first; then the protocol: a session's token checked (401 when unknown), a
  // malformed body 400, a failing call an error body with 200.
  using Work = std::function<std::string(const httplib::Request&, const std::shared_ptr<Session>&)>;
  const auto serve = [this](const std::string& path, bool needsSession, Work work) {
    server_->Post(
        path, [this, path, needsSession, work](const httplib::Request& request, httplib::Response& response) {
          int status = 200;
          std::string body;
          if (canned(path, status, body)) {
            response.status = status;
            response.set_content(body, kJson);
            return;
          }
          std::shared_ptr<Session> session;
          if (needsSession) {
            session = find(request.get_header_value("X-Connection"));
            if (!session) {
              response.status = 401;
              response.set_content(datasnap::EncodeError("EOleException", u"Conexión desconocida"), kJson);
              return;
            }
          }
          try {
            response.set_content(work(request, session), kJson);
          } catch (const datasnap::EProtocolError& e) {
            response.status = 400;
            response.set_content(datasnap::EncodeError(e), kJson);
          } catch (const std::exception& e) {
            response.set_content(datasnap::EncodeError(e), kJson);
          }
        });
  };

  serve("/ds/v1/connect", false, [this](const httplib::Request& request, const std::shared_ptr<Session>&) {
    // Decoded only to reject a malformed body, before an object is created for it.
    datasnap::DecodeConnectRequest(request.body);
    auto created = std::make_shared<Session>();
    // The factory runs before mutex_ is taken, so a slow constructor does not hold up other
    // requests.
    created->object = factory_();
    const std::lock_guard lock(mutex_);
    const std::string token = RandomToken(++nextToken_);
    sessions_[token] = std::move(created);
    return datasnap::EncodeConnectAnswer(token);
  });
  serve("/ds/v1/call", true, [](const httplib::Request& request, const std::shared_ptr<Session>& session) {
    datasnap::CallRequest call = datasnap::DecodeCallRequest(request.body);
    const std::lock_guard lock(session->mutex);
    // Invoke() may change call.args, and the answer is encoded from them afterwards; that is how
    // arguments by reference get back to the caller.
    const ole::Variant result = session->object->Invoke(call.method, call.args);
    return datasnap::EncodeCallAnswer(result, call.args);
  });
  serve("/ds/v1/records", true, [](const httplib::Request& request, const std::shared_ptr<Session>& session) {
    const datasnap::RecordsRequest records = datasnap::DecodeRecordsRequest(request.body);
    const std::lock_guard lock(session->mutex);
    return datasnap::EncodeDataPacket(
        session->object->GetRecords(records.provider, records.commandText, records.params));
  });
  serve("/ds/v1/disconnect", true, [this](const httplib::Request& request, const std::shared_ptr<Session>&) {
    const std::lock_guard lock(mutex_);
    // The handler still holds the session, so the object is destroyed only after this lock is
    // released, not under it.
    sessions_.erase(request.get_header_value("X-Connection"));
    return datasnap::EncodeEmptyObject();
  });
}

}  // namespace datasnap_test
