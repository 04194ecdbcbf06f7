/*
 * Speaks just enough HTTP/1.1 over raw sockets to take requests and send scripted answers. One
 * thread accepts connections and gives each a worker thread, which reads a request, records it,
 * asks the script and replies, until either side closes. mutex_ guards the recorded requests, the
 * open sockets and the worker list; the script runs outside it and may be called by several
 * workers at once. Shutting down stops the accepting first, then wakes the workers, then joins
 * them.
 */
#include "scripted_http_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace datasnap_test {

namespace {

bool SendAll(int fd, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    // send() may take only part of the text, so the rest goes out in further rounds. MSG_NOSIGNAL
    // turns a client that has gone into an error return instead of a SIGPIPE that would end the
    // process.
    const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::string Lower(std::string text) {
  // Changes ASCII letters one for one, so positions found in the lowered text are valid in the
  // original.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

ScriptedHttpServer::ScriptedHttpServer(Script script) : script_(std::move(script)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0)
    throw std::runtime_error("scripted server: cannot listen");
  socklen_t size = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

ScriptedHttpServer::~ScriptedHttpServer() {
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);  // wakes the blocked accept
  acceptor_.join();
  ::close(listener_);
  closeConnections();
  std::vector<std::thread> workers;
  {
    // The list is moved out under the lock and joined without it, because each worker takes mutex_
    // before it ends and would wait forever.
    const std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& worker : workers) worker.join();
}

std::u16string ScriptedHttpServer::computerName() const {
  const std::string text = "127.0.0.1:" + std::to_string(port_);
  return std::u16string(text.begin(), text.end());
}

std::vector<ScriptedHttpServer::Seen> ScriptedHttpServer::seen() const {
  const std::lock_guard lock(mutex_);
  return seen_;
}

void ScriptedHttpServer::closeConnections() {
  const std::lock_guard lock(mutex_);
  for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
}

void ScriptedHttpServer::acceptLoop() {
  for (;;) {
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0 || stopping_) {
      if (fd >= 0) ::close(fd);
      return;
    }
    const std::lock_guard lock(mutex_);
    open_.push_back(fd);
    workers_.emplace_back([this, fd, n = connections_++] { serve(fd, n); });
  }
}

void ScriptedHttpServer::serve(int fd, int connection) {
  std::string buffer;
  char chunk[4096];
  int onConnection = 0;
  bool open = true;
  while (open) {
    // One request: headers, then a body of Content-Length bytes.
    std::size_t headerEnd;
    while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) {
        open = false;
        break;
      }
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
    if (!open) break;
    const std::string head = Lower(buffer.substr(0, headerEnd));
    std::size_t length = 0;
    if (const auto at = head.find("content-length:"); at != std::string::npos)
      length = std::stoul(head.substr(at + 15));
    while (buffer.size() < headerEnd + 4 + length) {
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) {
        open = false;
        break;
      }
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
    if (!open) break;
    const std::size_t pathStart = head.find(' ') + 1;
    // The path is cut from the buffer, not from `head`, to keep its case: in "POST /ds/v1/call
    // HTTP/1.1" it starts at 5 and the next space is at 16, giving 11 characters.
    Seen request{connection, onConnection++, buffer.substr(pathStart, head.find(' ', pathStart) - pathStart),
                 head.find("connection: close") != std::string::npos};
    buffer.erase(0, headerEnd + 4 + length);
    {
      const std::lock_guard lock(mutex_);
      seen_.push_back(request);
    }
    const Reply reply = script_(request);
    if (reply.drop) break;
    if (reply.cutAfter != std::string::npos) {
      const std::string part = reply.body.substr(0, reply.cutAfter);
      std::ostringstream chunk;
      // The chunk size goes out in hexadecimal, 26 bytes as 1a. No closing chunk follows a part
      // with bytes in it, so the client can tell that the body is unfinished.
      chunk << std::hex << part.size();
      SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" +
                      chunk.str() + "\r\n" + part + "\r\n");
      break;
    }
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                               std::to_string(reply.body.size()) + "\r\n" +
                               (request.asksToClose ? "Connection: close\r\n" : "") + "\r\n" + reply.body;
    if (!SendAll(fd, answer) || request.asksToClose) break;
  }
  // Removing and closing under one lock keeps closeConnections() from shutting down a descriptor
  // number that the system has already given to something else.
  const std::lock_guard lock(mutex_);
  open_.erase(std::remove(open_.begin(), open_.end(), fd), open_.end());
  ::close(fd);
}

}  // namespace datasnap_test
