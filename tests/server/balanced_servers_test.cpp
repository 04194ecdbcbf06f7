// The server as it is deployed beyond one machine: two insignias-server processes on one
// PostgreSQL behind haproxy (docs/deployment.md). A whole run goes through the balancer; one
// server is stopped, and the next run goes through the other.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/rtl/utf.h"
#include "run_calls.h"
#include "server_fixture.h"
#include "support/free_port.h"
#include "support/wait_until.h"

namespace server_test {
namespace {

using namespace std::chrono_literals;

std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path FindHaproxy() {
  for (const char* candidate : {"/usr/sbin/haproxy", "/usr/bin/haproxy", "/usr/local/sbin/haproxy"})
    if (std::filesystem::exists(candidate)) return candidate;
  return {};
}

// haproxy in the foreground on a free loopback port, balancing the servers' ports round robin
// with the health check the deployment guide gives, telling the servers each client's address
// in X-Forwarded-For; it reaches them from kBalancerAddress. Stopped at the end.
// Not the clients' 127.0.0.1, so the servers' logs show which address they took for a client.
constexpr const char* kBalancerAddress = "127.0.0.5";

class Balancer {
 public:
  Balancer(const std::filesystem::path& folder, const std::vector<int>& servers)
      : port_(test_support::FreeLoopbackPort()) {
    const auto config = folder / "haproxy.cfg";
    std::ofstream out(config);
    out << "global\n  maxconn 512\n"
        << "defaults\n  mode http\n  timeout connect 5s\n  timeout client 5m\n  timeout server 5m\n"
        << "  retries 3\n  option redispatch\n  option forwardfor\n"
        << "frontend insignias\n  bind 127.0.0.1:" << port_ << "\n  default_backend servers\n"
        << "backend servers\n  balance roundrobin\n  source " << kBalancerAddress << "\n  option httpchk\n"
        << "  http-check send meth GET uri /ds/v1/health ver HTTP/1.1 hdr Host 127.0.0.1\n";
    for (std::size_t i = 0; i < servers.size(); ++i)
      out << "  server s" << i << " 127.0.0.1:" << servers[i] << " check inter 200ms fall 1 rise 1\n";
    out.close();
    const auto program = FindHaproxy();
    if (program.empty()) throw std::runtime_error("haproxy is not installed: run ./run deps");
    const std::string log = (folder / "haproxy.log").string();
    std::vector<std::string> args{program.string(), "-db", "-f", config.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start haproxy");
    // Up once a health request through it is answered; a balancer that ended says why at once.
    const bool up = test_support::WaitUntil([&] {
      httplib::Client probe("127.0.0.1", port_);
      const auto res = probe.Get("/ds/v1/health");
      if (res && res->status == 200) return true;
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        throw std::runtime_error("haproxy ended at once: " + FileText(log));
      }
      return false;
    });
    if (!up) throw std::runtime_error("haproxy never answered: " + FileText(log));
  }
  ~Balancer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  Balancer(const Balancer&) = delete;
  Balancer& operator=(const Balancer&) = delete;

  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int port_;
  pid_t pid_ = -1;
};

// One whole run through `address`: its status and what it counted.
CallAnswer RunThrough(const std::string& address) {
  auto server = ConnectTo(address);
  const auto session = LogIn(*server, u"demo", kDemoRunPassword, 1);
  return Call3(*server, u"Procesar", RunRecord(session));
}

TEST(BalancedServers, ARunGoesThroughTheBalancerAndTheNextThroughTheServerLeft) {
  auto db = DemoDatabase("PG", 6);
  char pattern[] = "/tmp/insignias-balancer-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path folder(pattern);
  // Clients name the balancer, not the server they reach; the balancer names the client.
  const std::vector<std::string> allowed{"--allowed-host", "127.0.0.1", "--trusted-proxy", kBalancerAddress};
  auto first = ServerProcess::Serving(db->target(), (folder / "first.log").string(), allowed);
  auto second = ServerProcess::Serving(db->target(), (folder / "second.log").string(), allowed);
  {
    Balancer balancer(folder, {first->port(), second->port()});

    const auto run = RunThrough(balancer.address());
    // The demo has faulty employees on purpose: the run ends with errors logged.
    EXPECT_EQ(run.status, 1) << rtl::ToUtf8(run.error);
    ASSERT_TRUE(run.output.IsArray());
    EXPECT_EQ(run.output[0].AsInteger(), 6);
    const auto results = db->Scalar("SELECT COUNT(*) FROM BP_LIQIN");
    EXPECT_GT(results, 0);
    const std::string logs = FileText(folder / "first.log") + FileText(folder / "second.log");
    EXPECT_NE(logs.find("Procesar ended"), std::string::npos) << logs;
    // The login lines name the client's address.
    EXPECT_NE(logs.find(" from 127.0.0.1\n"), std::string::npos) << logs;
    EXPECT_EQ(logs.find(std::string(" from ") + kBalancerAddress), std::string::npos) << logs;

    first.reset();  // SIGTERM, and waits for it to end
    const auto before = FileText(folder / "second.log").size();
    const auto again = RunThrough(balancer.address());
    EXPECT_EQ(again.status, 1) << rtl::ToUtf8(again.error);
    ASSERT_TRUE(again.output.IsArray());
    EXPECT_EQ(again.output[0].AsInteger(), 6);
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM BP_LIQIN"), results) << "a rerun differs from the first run";
    EXPECT_NE(FileText(folder / "second.log").substr(before).find("Procesar ended"), std::string::npos)
        << "the second run did not go through the server left";
  }
  second.reset();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace server_test
