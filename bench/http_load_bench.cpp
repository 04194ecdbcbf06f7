// insignias-server under hostile and heavy clients on loopback, each figure beside a baseline of
// the same run:
//   SlowPolls        Progreso's 99th percentile for a logged-in monitor (each poll on a
//                    connection of its own) while 200 connections send their request heads a
//                    line a second, against the same with none;
//   HostileBodies    the server's peak resident memory after a gzip bomb (1 MiB that inflates to
//                    1 GiB) and a 1 GiB chunked body, against its resident memory when idle;
//   FailedLogins     the server's resident memory after 1,000 failed logins with user names of
//                    1 MiB each, against its resident memory when idle;
//   Load16           16 module clients for two rounds alternating the employee query (300 rows)
//                    and Progreso: errors, requests per second, and the growth of resident memory
//                    and descriptors from the first round to the second.
// INSIGNIAS_BENCH_SERVER names another build of insignias-server to measure instead;
// INSIGNIAS_LOAD_SECONDS sets the length of a round (default 60).
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/data/params.h"
#include "platform/datasnap/http_app_server.h"
#include "platform/datasnap/json_codec.h"
#include "platform/datasnap/late_bound_call.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/utf.h"
#include "run/server_process.h"
#include "server/demo/demo_data.h"
#include "soak/footprint.h"
#include "support/pg_cluster.h"
#include "support/sqlite_temp_file.h"

namespace {

using Clock = std::chrono::steady_clock;
using ole::Variant;

constexpr char kPassword[] = "clave-bench";
constexpr char16_t kStatement[] =
    u"SELECT DISTINCT A.COD_EMPL, B.NOM_EMPL, B.APE_EMPL FROM BP_ASINS A, BI_EMPLE B WHERE A.COD_EMPR = "
    u"B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL AND A.COD_EMPR = :P_COD_EMPR AND A.FEC_ASIG BETWEEN :P_FEC_INIC "
    u"AND :P_FEC_FINA";

enum class Kind { Sqlite, Pg };

// A demo database of 300 employees and a server on it, for as long as the benchmark needs.
class Served {
 public:
  explicit Served(Kind kind) {
    if (kind == Kind::Pg)
      pg_.emplace();
    else
      sqlite_.emplace();
    auto db = pg_ ? pg_->open() : sqlite_->open();
    server::CreateDemo(*db, 300, kPassword, rtl::EncodeDate(2024, 3, 15));
    db.reset();
    const char* other = std::getenv("INSIGNIAS_BENCH_SERVER");
    server_.emplace(pg_ ? pg_->uri() : sqlite_->path().string(), 0, other ? other : "");
  }
  std::string address() const { return server_->address(); }
  int port() const { return server_->port(); }
  int pid() const { return server_->pid(); }

 private:
  std::optional<test_support::SqliteTempFile> sqlite_;
  std::optional<test_support::PgDatabase> pg_;
  std::optional<run_test::ServerProcess> server_;
};

// A module connection logged in as demo.
struct Client {
  explicit Client(const std::string& address) : proxy(rtl::FromUtf8(address), u"ZInsCalc.ZInsCalcDmr", u"") {
    Variant login = ole::VarArrayOf({Variant(u"ALIAS"), Variant(u"demo"), Variant(rtl::FromUtf8(kPassword)),
                                     Variant(u""), Variant(rtl::Integer{1}), Variant(u"ZInsCalc"),
                                     Variant(u"127.0.0.1"), Variant(u"DCOM"), Variant(u"N")});
    Variant output, error;
    if (datasnap::Invoke(proxy, u"ProgramLogin", {&login, &output, &error}).AsInteger() != 0)
      throw std::runtime_error("login refused");
    session = output[0].AsInteger();
  }
  // One Progreso call; false when it did not answer with status 0.
  bool Poll() {
    Variant input = ole::VarArrayOf({Variant(rtl::Integer{1}), Variant(session)});
    Variant output = ole::VarArrayCreate(0, -1), error = rtl::String();
    return datasnap::Invoke(proxy, u"Progreso", {&input, &output, &error}).AsInteger() == 0;
  }
  std::size_t Employees() {
    data::TParams params;
    params.CreateParam(data::ftSmallint, u"P_COD_EMPR", data::ptInput).SetAsSmallInt(1);
    params.CreateParam(data::ftDate, u"P_FEC_INIC", data::ptInput).SetAsDate(rtl::EncodeDate(2024, 1, 1));
    params.CreateParam(data::ftDate, u"P_FEC_FINA", data::ptInput).SetAsDate(rtl::EncodeDate(2024, 3, 31));
    return proxy.GetRecords(u"DtsPQbe", kStatement, params).rows.size();
  }

  datasnap::HttpAppServer proxy;
  rtl::Integer session = 0;
};

// A bare connection to the server that sends what a hostile client sends.
class Raw {
 public:
  explicit Raw(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("connect failed");
  }
  ~Raw() { ::close(fd_); }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;

  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // True while the server has neither closed the connection nor answered on it.
  bool Open() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
  }
  // Everything the server sends until it closes; nullopt when it has not closed within `bound`.
  std::optional<std::string> ReadAll(std::chrono::milliseconds bound) {
    std::string text;
    const auto end = Clock::now() + bound;
    while (Clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      const auto n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return text;
      text.append(buf, static_cast<std::size_t>(n));
    }
    return std::nullopt;
  }
  // The status of the answer that comes (0: none before the connection closed or 30 s passed).
  int Status() {
    std::string text;
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < end && text.find("\r\n") == std::string::npos) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[1024];
      const auto n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
    return text.starts_with("HTTP/1.1 ") ? std::atoi(text.c_str() + 9) : 0;
  }

 private:
  int fd_;
};

Served& TheServed(Kind kind) {
  static std::map<Kind, std::unique_ptr<Served>> made;
  auto& slot = made[kind];
  if (!slot) slot = std::make_unique<Served>(kind);
  return *slot;
}

long StatusKib(int pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(key + ":")) return std::atol(line.c_str() + key.size() + 1);
  return 0;
}

// A new server's resident memory once it has answered a first call; its peak (VmHWM) counts
// from here on, so that it is what follows alone (the login's password hash took its own before).
long IdleKib(const Served& served) {
  Client(served.address()).Poll();
  const long idle = StatusKib(served.pid(), "VmRSS");
  std::ofstream("/proc/" + std::to_string(served.pid()) + "/clear_refs") << "5";
  return idle;
}

// CPU seconds the process has used, user and system.
double CpuSeconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;  // state ... cmajflt
  double user = 0, system = 0;
  fields >> user >> system;
  return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double Percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1,
                         static_cast<std::size_t>(share * static_cast<double>(values.size())))];
}

// One request on a connection of its own, as a monitor's poll finds its kept-alive connection
// closed after ten idle seconds: the body of the answer, or nullopt when none came within `bound`.
std::optional<std::string> Exchange(int port, const std::string& path, const std::string& body,
                                    const std::string& token, std::chrono::milliseconds bound) {
  Raw raw(port);
  raw.Send("POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nConnection: close\r\nContent-Type: application/json\r\n" +
           (token.empty() ? std::string() : "X-Connection: " + token + "\r\n") +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  const auto answer = raw.ReadAll(bound);
  const auto at = answer ? answer->find("\r\n\r\n") : std::string::npos;
  if (at == std::string::npos) return std::nullopt;
  return answer->substr(at + 4);
}

// A token logged in as demo, and the Progreso request of its session.
struct Poller {
  explicit Poller(int port) : port(port) {
    const auto connected =
        Exchange(port, "/ds/v1/connect", datasnap::EncodeConnectRequest({u"ZInsCalc.ZInsCalcDmr", u""}), "",
                 std::chrono::seconds(30));
    if (!connected) throw std::runtime_error("no connection");
    token = datasnap::DecodeConnectAnswer(*connected);
    std::vector<Variant> login{
        ole::VarArrayOf({Variant(u"ALIAS"), Variant(u"demo"), Variant(rtl::FromUtf8(kPassword)), Variant(u""),
                         Variant(rtl::Integer{1}), Variant(u"ZInsCalc"), Variant(u"127.0.0.1"),
                         Variant(u"DCOM"), Variant(u"N")}),
        ole::VarArrayCreate(0, -1), rtl::String()};
    const auto logged = Exchange(port, "/ds/v1/call", datasnap::EncodeCallRequest(u"ProgramLogin", login),
                                 token, std::chrono::seconds(30));
    if (!logged) throw std::runtime_error("no login");
    const auto session = datasnap::DecodeCallAnswer(*logged).args[1][0];
    std::vector<Variant> args{ole::VarArrayOf({Variant(rtl::Integer{1}), session}),
                              ole::VarArrayCreate(0, -1), rtl::String()};
    progress = datasnap::EncodeCallRequest(u"Progreso", args);
  }
  // Seconds one poll took; nullopt when it was not answered within `bound`.
  std::optional<double> Poll(std::chrono::milliseconds bound) const {
    const auto start = Clock::now();
    if (!Exchange(port, "/ds/v1/call", progress, token, bound)) return std::nullopt;
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
  int port;
  std::string token;
  std::string progress;
};

// Polls on connections of their own while `held` connections send their heads a line a
// second; each poll waits 2 s at most, and polling stops after 15 s.
void SlowPolls(benchmark::State& state, int held) {
  Served& served = TheServed(Kind::Sqlite);
  const Poller poller(served.port());
  const std::string head =
      "POST /ds/v1/call HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(served.port()) + "\r\n";
  double p99 = 0, p50 = 0;
  int still_open = 0, unanswered = 0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<Raw>> slow;
    for (int i = 0; i < held; ++i) {
      slow.push_back(std::make_unique<Raw>(served.port()));
      slow.back()->Send(head);
    }
    std::atomic<bool> polling{true};
    std::thread trickle([&] {
      while (polling) {
        for (auto& connection : slow) connection->Send("X-Slow: 1\r\n");
        for (int i = 0; i < 10 && polling; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    std::vector<double> seconds;
    unanswered = 0;
    const auto end = Clock::now() + std::chrono::seconds(15);
    for (int i = 0; i < 1000 && Clock::now() < end; ++i) {
      if (const auto took = poller.Poll(std::chrono::seconds(2))) {
        seconds.push_back(*took);
      } else {
        ++unanswered;
        seconds.push_back(2.0);
      }
    }
    still_open =
        static_cast<int>(std::count_if(slow.begin(), slow.end(), [](const auto& r) { return r->Open(); }));
    polling = false;
    trickle.join();
    p99 = Percentile(seconds, 0.99);
    p50 = Percentile(seconds, 0.5);
    state.SetIterationTime(p99);
  }
  state.counters["p99_ms"] = p99 * 1000;
  state.counters["p50_ms"] = p50 * 1000;
  state.counters["unanswered"] = unanswered;
  if (held > 0) {
    state.counters["held_open"] = still_open;
    state.counters["goal_max_p99_ms"] = 100;
    state.counters["goal_max_unanswered"] = 0;
  }
}

// 1 MiB of gzip that inflates to 1 GiB of zeros.
const std::string& GzipBomb() {
  static const std::string bomb = [] {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    const std::string zeros(1 << 20, '\0');
    std::string out;
    char buf[1 << 16];
    for (int i = 0; i < 1024; ++i) {
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
      z.avail_in = static_cast<uInt>(zeros.size());
      do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        deflate(&z, i == 1023 ? Z_FINISH : Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
      } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
  }();
  return bomb;
}

// A fresh server per attack, so that its peak memory is the attack's.
void HostileBodies(benchmark::State& state, bool chunked) {
  int status = 0;
  double ratio = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Served served(Kind::Sqlite);
    const long idle = IdleKib(served);
    const std::string host = "Host: 127.0.0.1:" + std::to_string(served.port()) + "\r\n";
    state.ResumeTiming();
    Raw raw(served.port());
    if (chunked) {
      raw.Send("POST /ds/v1/connect HTTP/1.1\r\n" + host +
               "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
      const std::string piece = "100000\r\n" + std::string(1 << 20, ' ') + "\r\n";
      for (int i = 0; i < 1024 && raw.Send(piece); ++i) {
      }
      raw.Send("0\r\n\r\n");
    } else {
      const std::string& bomb = GzipBomb();
      raw.Send("POST /ds/v1/connect HTTP/1.1\r\n" + host +
               "Content-Type: application/json\r\nContent-Encoding: gzip\r\nContent-Length: " +
               std::to_string(bomb.size()) + "\r\n\r\n");
      raw.Send(bomb);
    }
    status = raw.Status();
    state.PauseTiming();
    ratio = static_cast<double>(StatusKib(served.pid(), "VmHWM")) / static_cast<double>(idle);
    state.ResumeTiming();
  }
  state.counters["status"] = status;
  state.counters["ratio"] = ratio;
  state.counters["goal_max_ratio"] = 2;
}

// 1,000 logins on one connection, each with a user name of a megabyte.
void FailedLogins(benchmark::State& state) {
  int refused = 0;
  double ratio = 0, peak_ratio = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Served served(Kind::Sqlite);
    const long idle = IdleKib(served);
    const auto connected = Exchange(served.port(), "/ds/v1/connect",
                                    datasnap::EncodeConnectRequest({u"ZInsCalc.ZInsCalcDmr", u""}), "",
                                    std::chrono::seconds(30));
    if (!connected) throw std::runtime_error("no connection");
    const auto token = datasnap::DecodeConnectAnswer(*connected);
    state.ResumeTiming();
    refused = 0;
    for (int i = 0; i < 1000; ++i) {
      std::string name(1 << 20, 'x');
      name.replace(0, std::to_string(i).size(), std::to_string(i));
      std::vector<Variant> login{
          ole::VarArrayOf({Variant(u"ALIAS"), Variant(rtl::FromUtf8(name)), Variant(u"no-es-la-clave"),
                           Variant(u""), Variant(rtl::Integer{1}), Variant(u"ZInsCalc"),
                           Variant(u"127.0.0.1"), Variant(u"DCOM"), Variant(u"N")}),
          ole::VarArrayCreate(0, -1), rtl::String()};
      const auto answer =
          Exchange(served.port(), "/ds/v1/call", datasnap::EncodeCallRequest(u"ProgramLogin", login), token,
                   std::chrono::seconds(30));
      if (answer && datasnap::DecodeCallAnswer(*answer).result.AsInteger() == 1) ++refused;
    }
    state.PauseTiming();
    ratio = static_cast<double>(StatusKib(served.pid(), "VmRSS")) / static_cast<double>(idle);
    peak_ratio = static_cast<double>(StatusKib(served.pid(), "VmHWM")) / static_cast<double>(idle);
    state.ResumeTiming();
  }
  state.counters["refused"] = refused;
  state.counters["ratio"] = ratio;
  state.counters["peak_ratio"] = peak_ratio;
  state.counters["goal_max_ratio"] = 2;
}

std::chrono::seconds RoundLength() {
  const char* text = std::getenv("INSIGNIAS_LOAD_SECONDS");
  const int seconds = text ? std::atoi(text) : 0;
  return std::chrono::seconds(seconds > 0 ? seconds : 60);
}

struct Round {
  long requests = 0;
  long errors = 0;
  soak::Footprint after;
};

// `clients` module clients alternating the employee query and Progreso for `length`.
Round LoadRound(const Served& served, int clients, std::chrono::seconds length) {
  std::atomic<long> requests{0}, errors{0};
  std::vector<std::thread> threads;
  const auto end = Clock::now() + length;
  for (int i = 0; i < clients; ++i)
    threads.emplace_back([&] {
      try {
        Client client(served.address());
        while (Clock::now() < end) {
          try {
            if (client.Employees() != 300) ++errors;
            if (!client.Poll()) ++errors;
            requests += 2;
          } catch (const std::exception&) {
            ++errors;
          }
        }
      } catch (const std::exception&) {
        ++errors;
      }
    });
  for (auto& t : threads) t.join();
  return {requests.load(), errors.load(), soak::Measure(served.pid())};
}

void Load16(benchmark::State& state, Kind kind) {
  Served& served = TheServed(kind);
  const auto length = RoundLength();
  Round first, second;
  for (auto _ : state) {
    first = LoadRound(served, 16, length);
    const double cpu = CpuSeconds(served.pid());
    second = LoadRound(served, 16, length);
    // What a request costs the server, whatever else the machine runs meanwhile.
    state.counters["server_cpu_us_per_req"] =
        (CpuSeconds(served.pid()) - cpu) * 1e6 / static_cast<double>(std::max(1L, second.requests));
  }
  state.counters["errors"] = static_cast<double>(first.errors + second.errors);
  state.counters["req_per_s"] = static_cast<double>(second.requests) / static_cast<double>(length.count());
  state.counters["rss_first_mib"] = static_cast<double>(first.after.rssBytes) / (1 << 20);
  state.counters["rss_second_mib"] = static_cast<double>(second.after.rssBytes) / (1 << 20);
  state.counters["fd_growth"] = second.after.fds - first.after.fds;
  state.counters["ratio"] =
      static_cast<double>(second.after.rssBytes) / static_cast<double>(first.after.rssBytes);
  state.counters["goal_max_errors"] = 0;
  state.counters["goal_max_fd_growth"] = 0;
  state.counters["goal_max_ratio"] = 1.1;
}

BENCHMARK_CAPTURE(SlowPolls, baseline, 0)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SlowPolls, held200, 200)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileBodies, gzip_bomb, false)
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileBodies, chunked_1GiB, true)
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FailedLogins)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Load16, sqlite, Kind::Sqlite)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Load16, pg, Kind::Pg)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
