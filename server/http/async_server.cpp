#include "server/http/async_server.h"

#include <sys/resource.h>
#include <sys/socket.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/http/worker_pool.h"

namespace server::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

// How long Stop lets answers under way go out before it closes their connections.
constexpr auto kStopGrace = std::chrono::seconds(3);
// How long the server waits before it accepts again after a failed accept.
constexpr auto kAcceptAgain = std::chrono::milliseconds(100);
constexpr std::string_view kTooMany =
    "Demasiadas conexiones abiertas, desde esta dirección o en total: cierre alguna y vuelva a intentarlo";
// A refused client that sends nothing for this long is done sending.
constexpr auto kLingerQuiet = std::chrono::seconds(1);

std::string Hex(std::size_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "%zx", n);
  return text;
}

bool NameBefore(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

// The status line and headers in the form cpp-httplib writes them: sorted by name, letter case
// ignored, the handler's own among them.
std::string Head(const Response& r, bool keep_alive, const ServerOptions& o, bool chunked) {
  std::vector<std::pair<std::string, std::string>> fields = r.headers;
  if (!keep_alive) fields.emplace_back("Connection", "close");
  if (!chunked) fields.emplace_back("Content-Length", std::to_string(r.body.size()));
  if (!r.content_type.empty()) fields.emplace_back("Content-Type", r.content_type);
  if (keep_alive)
    fields.emplace_back("Keep-Alive", "timeout=" + std::to_string(o.keep_alive.count()) +
                                          ", max=" + std::to_string(o.keep_alive_max_requests));
  if (chunked) fields.emplace_back("Transfer-Encoding", "chunked");
  std::stable_sort(fields.begin(), fields.end(),
                   [](const auto& a, const auto& b) { return NameBefore(a.first, b.first); });
  const auto reason = bhttp::obsolete_reason(static_cast<bhttp::status>(r.status));
  std::string head =
      "HTTP/1.1 " + std::to_string(r.status) + " " + std::string(reason.data(), reason.size()) + "\r\n";
  for (const auto& [name, value] : fields) head += name + ": " + value + "\r\n";
  head += "\r\n";
  return head;
}

// One text for an address however it came: an IPv4 client of an IPv6 socket as IPv4.
std::string Canonical(asio::ip::address address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  return address.to_string();
}

// The last entry of the last X-Forwarded-For header, the one the proxy in front added; empty
// when there is none or it is not an IP address.
std::string LastForwarded(const Request& head) {
  std::string_view last;
  for (const auto& [name, value] : head.headers)
    if (!NameBefore(name, "X-Forwarded-For") && !NameBefore("X-Forwarded-For", name)) last = value;
  const auto comma = last.rfind(',');
  if (comma != std::string_view::npos) last.remove_prefix(comma + 1);
  while (!last.empty() && (last.front() == ' ' || last.front() == '\t')) last.remove_prefix(1);
  while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.remove_suffix(1);
  error_code ec;
  const auto address = asio::ip::make_address(std::string(last), ec);
  return ec ? std::string() : Canonical(address);
}

bool IsTimeoutOrGone(const error_code& ec) {
  return ec == beast::error::timeout || ec == bhttp::error::end_of_stream || ec == asio::error::eof ||
         ec == asio::error::operation_aborted || ec == asio::error::connection_reset ||
         ec == asio::error::broken_pipe || ec == asio::ssl::error::stream_truncated;
}

}  // namespace

class SessionBase;

struct AsyncServer::Impl {
  ServerOptions options;
  Handlers handlers;
  // Declared before the I/O context, so sessions the context still holds when it goes can
  // give their place back.
  std::mutex mutex;
  std::map<std::string, std::size_t> per_client;
  std::unordered_map<SessionBase*, std::weak_ptr<SessionBase>> sessions;
  std::atomic<bool> stopping{false};
  bool stopped = false;
  std::vector<std::string> trusted;  // the trusted proxies, canonical
  WorkerPool general;
  WorkerPool polls;
  std::optional<asio::ssl::context> tls;
  asio::io_context io;
  tcp::acceptor acceptor;
  asio::steady_timer accept_again;  // after a failed accept (no descriptors left)
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::vector<std::thread> io_threads;
  std::mutex ended_mutex;
  std::condition_variable ended;
  std::size_t running_io = 0;
  int port = 0;

  Impl(ServerOptions o, Handlers h)
      : options(std::move(o)),
        handlers(std::move(h)),
        general(std::max<std::size_t>(1, options.workers)),
        polls(std::max<std::size_t>(1, options.poll_workers)),
        io(static_cast<int>(std::max<std::size_t>(1, options.io_threads))),
        acceptor(asio::make_strand(io)),
        accept_again(acceptor.get_executor()) {
    // Connections past the descriptors the process may open would make every accept fail;
    // a few dozen stay for the database and files.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur > 128)
      options.max_connections = std::min<std::size_t>(options.max_connections, limit.rlim_cur - 64);
  }

  WorkerPool& PoolOf(Lane lane) { return lane == Lane::Poll ? polls : general; }

  // Counts a new connection from `client` (empty: a trusted proxy's, whose clients are counted
  // by request instead); false when it is one too many.
  bool Admit(const std::string& client) {
    std::lock_guard lock(mutex);
    if (sessions.size() >= options.max_connections) return false;
    return client.empty() || CountLocked(client);
  }
  // Counts a request from `client` through a trusted proxy; false when it is one too many.
  bool AdmitRequest(const std::string& client) {
    std::lock_guard lock(mutex);
    return CountLocked(client);
  }
  bool CountLocked(const std::string& client) {
    auto& count = per_client[client];
    if (count >= options.max_connections_per_client) {
      if (count == 0) per_client.erase(client);
      return false;
    }
    ++count;
    return true;
  }
  void Uncount(const std::string& client) {
    if (client.empty()) return;
    std::lock_guard lock(mutex);
    const auto found = per_client.find(client);
    if (found != per_client.end() && --found->second == 0) per_client.erase(found);
  }
  void Enter(SessionBase* session, std::weak_ptr<SessionBase> weak) {
    std::lock_guard lock(mutex);
    sessions.emplace(session, std::move(weak));
  }
  void Leave(SessionBase* session, const std::string& client) {
    {
      std::lock_guard lock(mutex);
      sessions.erase(session);
    }
    Uncount(client);
  }
  bool Trusted(const std::string& peer) const {
    return std::find(trusted.begin(), trusted.end(), peer) != trusted.end();
  }

  void Accept();
  void Refuse(tcp::socket socket, int status, std::string_view message);
};

class SessionBase : public std::enable_shared_from_this<SessionBase> {
 public:
  virtual ~SessionBase() = default;
  // From any thread: closes the connection now if it waits for a request, else once its
  // answer is out.
  virtual void CloseWhenIdle() = 0;
};

namespace {

template <typename Stream>
class Session final : public SessionBase {
 public:
  using Impl = AsyncServer::Impl;

  // `proxied`: the peer is a trusted proxy, whose clients are counted by request.
  Session(Impl& server, Stream stream, std::string peer, bool proxied)
      : server_(server),
        stream_(std::move(stream)),
        timer_(stream_.get_executor()),
        peer_(std::move(peer)),
        proxied_(proxied) {}
  ~Session() override {
    server_.Leave(this, proxied_ ? std::string() : peer_);
    server_.Uncount(request_client_);
  }

  void Begin() {
    server_.Enter(this, weak_from_this());
    Lowest().expires_after(server_.options.request_timeout);
    if constexpr (kTls) {
      stream_.async_handshake(asio::ssl::stream_base::server, [self = Self()](const error_code& ec) {
        if (ec) return self->Close();
        self->ReadHead();
      });
    } else {
      ReadHead();
    }
  }

  void CloseWhenIdle() override {
    asio::post(stream_.get_executor(), [self = Self()] {
      self->closing_ = true;
      if (self->waiting_) self->Close();
    });
  }

 private:
  static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

  std::shared_ptr<Session> Self() { return std::static_pointer_cast<Session>(shared_from_this()); }
  beast::tcp_stream& Lowest() { return beast::get_lowest_layer(stream_); }

  // A kept-alive connection waits keep_alive for the next request to begin, then the
  // request's deadline runs from its first byte.
  void WaitForNext() {
    departure_.reset();
    server_.Uncount(std::exchange(request_client_, {}));
    if (watching_) {
      // The watch for the client's leaving ends first; then this goes on.
      next_after_watch_ = true;
      error_code ignored;
      Lowest().socket().cancel(ignored);
      return;
    }
    if (closing_) return Close();
    if (buffer_.size() > 0) {
      Lowest().expires_after(server_.options.request_timeout);
      return ReadHead();
    }
    waiting_ = true;
    Lowest().expires_after(server_.options.keep_alive);
    stream_.async_read_some(buffer_.prepare(4096), [self = Self()](const error_code& ec, std::size_t n) {
      self->waiting_ = false;
      if (ec) return self->Close();
      self->buffer_.commit(n);
      self->Lowest().expires_after(self->server_.options.request_timeout);
      self->ReadHead();
    });
  }

  void ReadHead() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.options.max_head));
    parser_->body_limit(server_.options.max_body);
    bhttp::async_read_header(stream_, buffer_, *parser_,
                             [self = Self()](const error_code& ec, std::size_t) { self->HeadRead(ec); });
  }

  // Refusals the server makes itself, for a request whose body stays unread.
  bool ReadFailed(const error_code& ec) {
    if (!ec) return false;
    if (ec == bhttp::error::body_limit)
      Refuse(413, "La petición pasa del tamaño admitido: envíe un cuerpo más pequeño");
    else if (IsTimeoutOrGone(ec) ||
             ec.category() != bhttp::make_error_code(bhttp::error::body_limit).category())
      Close();
    else
      Refuse(400, "Petición HTTP mal formada (" + ec.message() + ")");
    return true;
  }

  void HeadRead(const error_code& ec) {
    if (ReadFailed(ec)) return;
    const auto& head = parser_->get();
    request_ = Request{};
    request_.method = std::string(head.method_string());
    const std::string_view target(head.target().data(), head.target().size());
    const auto question = target.find('?');
    request_.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos) request_.query = std::string(target.substr(question + 1));
    for (const auto& field : head)
      request_.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    request_.remote_address = peer_;
    if (proxied_) {
      // A balancer's connection carries requests of many clients, one after another.
      const std::string forwarded = LastForwarded(request_);
      if (!forwarded.empty()) request_.remote_address = forwarded;
      if (!server_.AdmitRequest(request_.remote_address)) return Refuse(503, std::string(kTooMany));
      request_client_ = request_.remote_address;
    }
    const auto coding = request_.Header("Content-Encoding");
    if (!coding.empty() && coding != "identity")
      return Refuse(415, "El servidor no admite cuerpos comprimidos (Content-Encoding " +
                             std::string(coding) + "): envíe el cuerpo sin comprimir");
    if (server_.handlers.screen) {
      if (auto refusal = server_.handlers.screen(request_)) {
        linger_ = true;
        return Send(std::move(*refusal), /*keep=*/false);
      }
    }
    bhttp::async_read(stream_, buffer_, *parser_,
                      [self = Self()](const error_code& e, std::size_t) { self->BodyRead(e); });
  }

  void BodyRead(const error_code& ec) {
    if (ReadFailed(ec)) return;
    Lowest().expires_never();
    request_.body = std::move(parser_->get().body());
    const bool keep = parser_->get().keep_alive() && ++served_ < server_.options.keep_alive_max_requests &&
                      !server_.stopping;
    parser_.reset();
    lane_ = server_.handlers.lane ? server_.handlers.lane(request_) : Lane::General;
    departure_ = std::make_shared<Departure>();
    request_.departure = departure_;
    WatchForLeaving();
    server_.PoolOf(lane_).Post([self = Self(), keep] {
      Response response;
      try {
        response = self->server_.handlers.handle(self->request_);
      } catch (...) {
        response = self->server_.handlers.refusal(500, "Error interno del servidor de aplicaciones");
      }
      self->request_ = Request{};
      std::string chunks;  // the first of a chunked answer's, made here
      if (response.pieces && !kTls && response.answer_after.count() == 0 &&
          !self->ChunksAhead(response, chunks))
        return asio::post(self->stream_.get_executor(), [self] { self->Close(); });
      if (self->SentFromWorker(response, keep, chunks)) return;
      asio::post(self->stream_.get_executor(),
                 [self, keep, r = std::move(response), c = std::move(chunks)]() mutable {
                   self->Send(std::move(r), keep, std::move(c));
                 });
    });
  }

  // On the worker, for a chunked answer: its chunks up to kQueuedHigh bytes. An answer that
  // ends within them is then written whole like any other (most answers are small), with its
  // pieces let go here; a longer one goes on streamed after them. False when its writer failed.
  static bool ChunksAhead(Response& response, std::string& chunks) {
    try {
      for (;;) {
        std::string piece;
        const bool more = response.pieces(piece);
        if (!piece.empty()) chunks += Hex(piece.size()) + "\r\n" + piece + "\r\n";
        if (!more) {
          chunks += "0\r\n\r\n";
          response.pieces = nullptr;
          return true;
        }
        if (chunks.size() >= kQueuedHigh) return true;
      }
    } catch (...) {
      response.pieces = nullptr;
      return false;
    }
  }

  // While a handler works on a request, a client that closes its connection has left: its
  // handler is told, so that what it runs (a long statement) stops. The socket is only waited
  // on, never read here: bytes that come (the next request, or TLS records) stay for the next
  // read and end the watch.
  void WatchForLeaving() {
    if (buffer_.size() > 0) return;  // more of the client's bytes are in already
    watching_ = true;
    Lowest().socket().async_wait(tcp::socket::wait_read, [self = Self()](const error_code& ec) {
      self->watching_ = false;
      if (!ec && self->PeerClosed()) self->ClientLeft();
      if (std::exchange(self->next_after_watch_, false)) self->WaitForNext();
    });
  }

  bool PeerClosed() {
    char byte;
    const auto n = ::recv(Lowest().socket().native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
  }

  // The connection is not closed here: the worker may be writing the answer on it.
  void ClientLeft() {
    closing_ = true;
    TellDeparture();
  }

  // On a worker of the polls, which are quick: what the handler asked to run may itself take
  // a moment (PostgreSQL's stop opens a connection).
  void TellDeparture() {
    if (auto departure = std::move(departure_))
      server_.polls.Post([departure = std::move(departure)] { departure->Leave(); });
  }

  // On the worker that made a whole answer on a plain connection: written at once, as far as
  // the socket takes it without waiting, instead of handing it to an I/O thread; the rest, if
  // any, and the next read go on on the connection's strand. Nothing else uses the socket
  // meanwhile: it is read again only once the answer is out.
  // `chunks`: a whole chunked answer that ChunksAhead made, sent instead of the body.
  bool SentFromWorker(const Response& response, bool keep, const std::string& chunks) {
    if constexpr (kTls) {
      return false;
    } else {
      if (response.pieces || response.answer_after.count() > 0) return false;
      const bool keep_now = keep && !closing_;
      const bool chunked = !chunks.empty();
      std::string bytes =
          Head(response, keep_now, server_.options, chunked) + (chunked ? chunks : response.body);
      std::size_t sent = 0;
      bool failed = false;
      const int fd = Lowest().socket().native_handle();
      while (sent < bytes.size()) {
        const auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
          sent += static_cast<std::size_t>(n);
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        failed = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
        break;
      }
      bytes.erase(0, sent);
      asio::post(stream_.get_executor(),
                 [self = Self(), keep_now, failed, rest = std::move(bytes)]() mutable {
                   self->keep_ = keep_now && !self->closing_;
                   if (failed) return self->Close();
                   if (rest.empty()) self->departure_.reset();  // the whole answer is out
                   if (!rest.empty()) {
                     self->pending_ = std::move(rest);
                     self->ended_ = true;
                     return self->StartWrite();
                   }
                   if (self->keep_) return self->WaitForNext();
                   self->Close();
                 });
      return true;
    }
  }

  void Refuse(int status, const std::string& message) {
    linger_ = true;
    Send(server_.handlers.refusal(status, message), false);
  }

  // After a refusal whose body stays unread: the client may still be sending it, and closing
  // on unread bytes would reset the connection before it reads the refusal. What it sends is
  // read into a small buffer and dropped until it stops or the deadline comes.
  void Linger() {
    error_code ignored;
    Lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
    linger_until_ = std::chrono::steady_clock::now() + server_.options.request_timeout;
    Drain();
  }
  void Drain() {
    buffer_.clear();
    const auto left = linger_until_ - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return Close();
    Lowest().expires_after(std::min<std::chrono::steady_clock::duration>(kLingerQuiet, left));
    stream_.async_read_some(buffer_.prepare(16384), [self = Self()](const error_code& ec, std::size_t) {
      if (ec) return self->Close();
      self->Drain();
    });
  }

  // `chunks`: the first chunks of a chunked answer, made on its worker; the rest follow.
  void Send(Response response, bool keep, std::string chunks = {}) {
    keep_ = keep && !closing_;
    if (response.answer_after.count() > 0) {
      const auto delay = response.answer_after;
      response.answer_after = {};
      timer_.expires_after(delay);
      timer_.async_wait([self = Self(), r = std::move(response), keep](const error_code&) mutable {
        self->Send(std::move(r), keep);
      });
      return;
    }
    pending_ = Head(response, keep_, server_.options, response.pieces || !chunks.empty());
    if (response.pieces) {
      answer_ = std::make_shared<Streamed>();
      answer_->pieces = std::move(response.pieces);
      ended_ = false;
      if (!chunks.empty()) {
        pending_ += chunks;
        StartWrite();
      }
      return Produce();
    }
    pending_ += chunks.empty() ? response.body : chunks;
    ended_ = true;
    StartWrite();
  }

  // A chunked answer: its pieces are written on a worker of the request's lane while the ones
  // before them go out here, so reading the rows and sending them overlap. The worker pauses
  // while this much waits to be sent, and goes on once it is out.
  static constexpr std::size_t kQueuedHigh = 256 * 1024;
  struct Streamed {
    PieceWriter pieces;  // used by one worker at a time
    std::atomic<std::size_t> queued{0};
    std::atomic<bool> producing{false};
    std::atomic<bool> cut{false};
  };

  void Produce() {
    auto answer = answer_;
    if (!answer || answer->producing.exchange(true)) return;
    server_.PoolOf(lane_).Post([self = Self(), answer] { self->WritePieces(*answer); });
  }

  // On a worker.
  void WritePieces(Streamed& answer) {
    for (;;) {
      // After the last piece a write that ends may still ask for more.
      if (answer.cut || !answer.pieces) {
        answer.pieces = nullptr;
        answer.producing = false;
        return;
      }
      std::string piece;
      bool more = false;
      try {
        more = answer.pieces(piece);
      } catch (...) {
        answer.pieces = nullptr;
        answer.producing = false;
        asio::post(stream_.get_executor(), [self = Self()] { self->Close(); });
        return;
      }
      std::string chunk;
      if (!piece.empty()) chunk = Hex(piece.size()) + "\r\n" + piece + "\r\n";
      if (!more) {
        chunk += "0\r\n\r\n";
        answer.pieces = nullptr;  // lets go of the statement here, not on an I/O thread
      }
      answer.queued += chunk.size();
      asio::post(stream_.get_executor(), [self = Self(), chunk = std::move(chunk), more]() mutable {
        self->Queue(std::move(chunk), !more);
      });
      if (!more) {
        answer.producing = false;
        return;
      }
      if (answer.queued >= kQueuedHigh) {
        answer.producing = false;
        // What was queued may have gone out meanwhile, while this worker still seemed busy.
        if (answer.queued >= kQueuedHigh || answer.producing.exchange(true)) return;
      }
    }
  }

  void Queue(std::string chunk, bool last) {
    if (!answer_) return;  // closed meanwhile
    pending_counted_ += chunk.size();
    pending_ += chunk;
    if (last) ended_ = true;
    if (!writing_) StartWrite();
  }

  void StartWrite() {
    writing_ = true;
    out_ = std::move(pending_);
    pending_.clear();
    const std::size_t counted = std::exchange(pending_counted_, 0);
    Lowest().expires_after(server_.options.write_timeout);
    asio::async_write(stream_, asio::buffer(out_),
                      [self = Self(), counted](const error_code& ec, std::size_t) {
                        self->writing_ = false;
                        self->out_.clear();
                        if (ec) return self->Close();
                        if (self->answer_) self->answer_->queued -= counted;
                        if (!self->pending_.empty()) return self->StartWrite();
                        if (!self->ended_) return self->Produce();
                        self->answer_.reset();
                        self->departure_.reset();  // the whole answer is out
                        if (self->keep_) return self->WaitForNext();
                        if (self->linger_) return self->Linger();
                        self->Close();
                      });
  }

  void Close() {
    TellDeparture();  // closed before its answer was out
    if (auto answer = std::move(answer_)) {
      // What the answer holds (a statement, its database connection) is let go on a worker.
      answer->cut = true;
      server_.PoolOf(lane_).Post([answer = std::move(answer)] {});
    }
    pending_.clear();
    timer_.cancel();
    error_code ignored;
    Lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
    Lowest().close();
  }

  Impl& server_;
  Stream stream_;
  asio::steady_timer timer_;
  std::string peer_;
  bool proxied_;
  std::string request_client_;  // counted for the request under way, through a proxy
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  Request request_;
  Lane lane_ = Lane::General;
  std::shared_ptr<Streamed> answer_;
  std::string pending_;  // to be written once the write under way is done
  std::size_t pending_counted_ = 0;
  std::string out_;  // being written
  bool writing_ = false;
  bool ended_ = false;  // the answer's last bytes are in pending_ or out_
  std::size_t served_ = 0;
  bool keep_ = false;
  bool waiting_ = false;
  std::shared_ptr<Departure> departure_;  // of the request under way, until its answer is out
  bool watching_ = false;                 // for the client's leaving
  bool next_after_watch_ = false;
  std::atomic<bool> closing_{false};  // set on the strand, read by the worker that answers
  bool linger_ = false;
  std::chrono::steady_clock::time_point linger_until_;
};

}  // namespace

void AsyncServer::Impl::Refuse(tcp::socket socket, int status, std::string_view message) {
  // Written at once into an empty send buffer; the client may not read it, which is no loss.
  const Response response = handlers.refusal(status, message);
  const std::string bytes = Head(response, false, options, false) + response.body;
  error_code ignored;
  socket.non_blocking(true, ignored);
  socket.write_some(asio::buffer(bytes), ignored);
  socket.shutdown(tcp::socket::shutdown_both, ignored);
  socket.close(ignored);
}

void AsyncServer::Impl::Accept() {
  acceptor.async_accept(asio::make_strand(io), [this](const error_code& ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
    if (ec) {
      // Out of descriptors, say: trying again at once would spin a core until one is free.
      accept_again.expires_after(kAcceptAgain);
      accept_again.async_wait([this](const error_code& e) {
        if (!e) Accept();
      });
      return;
    }
    {
      error_code peer_error;
      const auto peer = socket.remote_endpoint(peer_error);
      const std::string client = peer_error ? std::string() : Canonical(peer.address());
      const bool proxied = Trusted(client);
      if (stopping || peer_error) {
        socket.close(peer_error);
      } else if (!Admit(proxied ? std::string() : client)) {
        if (tls)
          socket.close(peer_error);
        else
          Refuse(std::move(socket), 503, kTooMany);
      } else {
        socket.set_option(tcp::no_delay(true), peer_error);
        if (tls) {
          auto session = std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(
              *this, beast::ssl_stream<beast::tcp_stream>(beast::tcp_stream(std::move(socket)), *tls), client,
              proxied);
          session->Begin();
        } else {
          auto session = std::make_shared<Session<beast::tcp_stream>>(
              *this, beast::tcp_stream(std::move(socket)), client, proxied);
          session->Begin();
        }
      }
    }
    Accept();
  });
}

AsyncServer::AsyncServer(ServerOptions options, Handlers handlers)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(handlers))) {
  auto& o = impl_->options;
  if (!o.tls_cert.empty() || !o.tls_key.empty()) {
    impl_->tls.emplace(asio::ssl::context::tls_server);
    error_code ec;
    impl_->tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                            asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                            asio::ssl::context::no_tlsv1_1);
    impl_->tls->use_certificate_chain_file(o.tls_cert, ec);
    if (!ec) impl_->tls->use_private_key_file(o.tls_key, asio::ssl::context::pem, ec);
    if (ec)
      throw std::runtime_error("no se pudieron leer el certificado o la clave TLS (" + ec.message() + ")");
  }
  for (const auto& proxy : o.trusted_proxies) {
    error_code bad;
    const auto address = asio::ip::make_address(proxy, bad);
    if (bad) throw std::runtime_error("el proxy de confianza " + proxy + " no es una dirección IP válida");
    impl_->trusted.push_back(Canonical(address));
  }
  error_code ec;
  const auto address = asio::ip::make_address(o.host == "localhost" ? "127.0.0.1" : o.host, ec);
  if (ec) throw std::runtime_error("la dirección " + o.host + " no es una dirección IP válida");
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(o.port));
  auto& acceptor = impl_->acceptor;
  acceptor.open(endpoint.protocol(), ec);
  // SO_REUSEADDR only: a restart may bind beside connections in TIME_WAIT, but a second
  // server never binds beside a listening one (no SO_REUSEPORT).
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (ec == asio::error::address_in_use)
    throw AddressInUse(
        "el puerto " + std::to_string(o.port) + " de " + o.host +
        " ya está en uso (¿otro servidor escucha en él?): detenga ese programa o elija otro puerto");
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec)
    throw std::runtime_error("no se pudo escuchar en " + o.host + ":" + std::to_string(o.port) + " (" +
                             ec.message() + ")");
  impl_->port = acceptor.local_endpoint().port();
}

AsyncServer::~AsyncServer() { Stop(); }

int AsyncServer::port() const noexcept { return impl_->port; }

void AsyncServer::Start() {
  auto& impl = *impl_;
  impl.work.emplace(impl.io.get_executor());
  asio::post(impl.acceptor.get_executor(), [&impl] { impl.Accept(); });
  const std::size_t threads = std::max<std::size_t>(1, impl.options.io_threads);
  impl.running_io = threads;
  for (std::size_t i = 0; i < threads; ++i)
    impl.io_threads.emplace_back([&impl] {
      for (;;) {
        try {
          impl.io.run();
          break;
        } catch (...) {
          // a handler's failure must not end the thread that serves every connection
        }
      }
      std::lock_guard lock(impl.ended_mutex);
      --impl.running_io;
      impl.ended.notify_all();
    });
}

void AsyncServer::Stop() noexcept {
  if (!impl_) return;
  auto& impl = *impl_;
  {
    std::lock_guard lock(impl.mutex);
    if (impl.stopped) return;
    impl.stopped = true;
  }
  impl.stopping = true;
  asio::post(impl.acceptor.get_executor(), [&impl] {
    error_code ignored;
    impl.acceptor.close(ignored);
    impl.accept_again.cancel();
  });
  // Requests under way finish; their answers go out on the I/O threads.
  impl.general.Stop();
  impl.polls.Stop();
  std::vector<std::shared_ptr<SessionBase>> open;
  {
    std::lock_guard lock(impl.mutex);
    for (auto& [raw, weak] : impl.sessions)
      if (auto session = weak.lock()) open.push_back(std::move(session));
  }
  for (auto& session : open) session->CloseWhenIdle();
  open.clear();
  impl.work.reset();
  {
    std::unique_lock lock(impl.ended_mutex);
    impl.ended.wait_for(lock, kStopGrace, [&impl] { return impl.running_io == 0; });
  }
  impl.io.stop();
  for (auto& thread : impl.io_threads)
    if (thread.joinable()) thread.join();
}

}  // namespace server::http
