#include "support/pg_cluster.h"

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/dac/open.h"
#include "support/free_port.h"

namespace test_support {
namespace fs = std::filesystem;
namespace {

constexpr const char* kTestUser = "insignias-test";
constexpr const char* kSuperuser = "postgres";

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("PostgreSQL test cluster: " + what);
}

struct Account {
  bool switch_user = false;
  uid_t uid = 0;
  gid_t gid = 0;
};

// An exclusive flock on a file, held for the object's life: serialises the test binaries
// that ctest runs side by side. A read-only descriptor is enough for flock, so a lock file made
// by another user still serves.
class FileLock {
 public:
  explicit FileLock(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) Fail("cannot lock " + path.string());
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

// argv/envp kept alive for execve; built before fork so the child only makes async-signal-safe calls.
struct Command {
  std::vector<std::string> args;
  std::vector<char*> argv() {
    std::vector<char*> v;
    for (auto& a : args) v.push_back(a.data());
    v.push_back(nullptr);
    return v;
  }
};

std::vector<std::string> ChildEnvironment(const fs::path& home) {
  std::vector<std::string> env{"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL=C", "LANG=C",
                               "HOME=" + home.string()};
  if (const char* tz = std::getenv("TZ")) env.push_back(std::string("TZ=") + tz);
  return env;
}

// Starts `command` as `account`, output appended to `log` (or discarded), stdin from `input_fd`
// (or /dev/null), in a session of its own if asked (out of reach of signals sent to our group).
// Returns the child's pid.
pid_t Spawn(Command command, const Account& account, const fs::path& log, const fs::path& workdir,
            int input_fd = -1, bool own_session = false) {
  auto argv = command.argv();
  auto env_strings = ChildEnvironment(workdir);
  std::vector<char*> envp;
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string log_path = log.empty() ? "/dev/null" : log.string();
  const std::string dir = workdir.string();

  const pid_t pid = ::fork();
  if (pid < 0) Fail("fork failed");
  if (pid == 0) {
    const int in = input_fd >= 0 ? input_fd : ::open("/dev/null", O_RDONLY);
    const int out = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) ::_exit(126);
    if (account.switch_user) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0)
        ::_exit(126);
    }
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    if (own_session) ::setsid();
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

int WaitExit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int Run(Command command, const Account& account, const fs::path& log, const fs::path& workdir) {
  return WaitExit(Spawn(std::move(command), account, log, workdir));
}

std::string Tail(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

fs::path TempRoot() { return fs::temp_directory_path(); }

// The newest /usr/lib/postgresql/<version>/bin, or $INSIGNIAS_PG_BIN.
fs::path ServerBinaries() {
  if (const char* forced = std::getenv("INSIGNIAS_PG_BIN")) return forced;
  fs::path best;
  int best_version = -1;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    const fs::path bin = entry.path() / "bin";
    if (!fs::exists(bin / "initdb") || !fs::exists(bin / "postgres")) continue;
    const int version = std::atoi(entry.path().filename().c_str());
    if (version > best_version) best_version = version, best = bin;
  }
  if (best.empty())
    Fail("no server binaries under /usr/lib/postgresql/*/bin (install the postgresql package)");
  return best;
}

// PostgreSQL will not run as root: use (and create once) an unprivileged system user.
Account ServerAccount() {
  Account account;
  if (::geteuid() != 0) {
    account.uid = ::geteuid();
    account.gid = ::getegid();
    return account;
  }
  FileLock lock(TempRoot() / "insignias-test-user.lock");
  if (::getpwnam(kTestUser) == nullptr) {
    Run({{"/usr/sbin/useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", kTestUser}},
        account, {}, "/");
  }
  const passwd* pw = ::getpwnam(kTestUser);
  if (pw == nullptr) Fail(std::string("cannot create the system user ") + kTestUser);
  account.switch_user = true;
  account.uid = pw->pw_uid;
  account.gid = pw->pw_gid;
  return account;
}

fs::path MakePrivateFolder(const std::string& prefix, const Account& account) {
  std::string pattern = (TempRoot() / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) Fail("cannot create a temp folder");
  if (::chown(pattern.c_str(), account.uid, account.gid) != 0)
    Fail("cannot hand " + pattern + " to the server user");
  ::chmod(pattern.c_str(), 0700);
  return pattern;
}

// initdb is the slow part (about a second): its result is kept as a template per server
// version and user, built once under a lock, and copied for each cluster.
fs::path DataTemplate(const fs::path& bin, const Account& account) {
  const std::string key = bin.parent_path().filename().string() + "-" + std::to_string(account.uid);
  const fs::path target = TempRoot() / ("insignias-pg-template-" + key);
  FileLock lock(TempRoot() / ("insignias-pg-template-" + key + ".lock"));
  if (fs::exists(target / "PG_VERSION")) return target;
  const fs::path work = MakePrivateFolder("insignias-pg-initdb-", account);
  const int rc = Run({{(bin / "initdb").string(), "-D", (work / "data").string(), "-U", kSuperuser, "-A",
                       "trust", "-E", "UTF8", "--locale=C", "--no-sync"}},
                     account, work / "initdb.log", work);
  if (rc != 0) {
    const std::string log = Tail(work / "initdb.log");
    fs::remove_all(work);
    Fail("initdb failed:\n" + log);
  }
  std::error_code ec;
  fs::remove_all(target, ec);
  fs::rename(work / "data", target);
  fs::remove_all(work);
  return target;
}

struct PgConnDeleter {
  void operator()(PGconn* c) const noexcept { PQfinish(c); }
};

// Runs the statement that `make_sql` writes for the server's version number (150000 for 15.0).
template <typename MakeSql>
void AdminExec(const std::string& conninfo, MakeSql make_sql) {
  std::unique_ptr<PGconn, PgConnDeleter> conn(PQconnectdb(conninfo.c_str()));
  if (PQstatus(conn.get()) != CONNECTION_OK)
    Fail(std::string("cannot connect: ") + PQerrorMessage(conn.get()));
  const std::string sql = make_sql(PQserverVersion(conn.get()));
  PGresult* result = PQexec(conn.get(), sql.c_str());
  const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
  const std::string error = PQresultErrorMessage(result);
  PQclear(result);
  if (!ok) Fail(sql + ": " + error);
}

}  // namespace

PgCluster& PgCluster::instance() {
  static PgCluster cluster;
  return cluster;
}

PgCluster::PgCluster() {
  try {
    const fs::path bin = ServerBinaries();
    const Account account = ServerAccount();
    const fs::path data_template = DataTemplate(bin, account);
    root_ = MakePrivateFolder("insignias-pg-", account);
    const fs::path data = fs::path(root_) / "data";
    if (Run({{"/bin/cp", "-a", data_template.string(), data.string()}}, account, {}, root_) != 0)
      Fail("cannot copy the data template");

    // A port found free may be taken by a parallel test binary before the server binds it: retry.
    for (int attempt = 0; attempt < 10 && server_pid_ < 0; ++attempt) start_server(FreeLoopbackPort());
    if (server_pid_ < 0) Fail("no free port after 10 attempts");
    start_watchdog();
  } catch (...) {
    stop();
    throw;
  }
}

// Starts the server of the data folder on `port` and waits until it answers. Returns with
// server_pid_ unset when the port was taken.
void PgCluster::start_server(int port) {
  const fs::path bin = ServerBinaries();
  const Account account = ServerAccount();
  const fs::path data = fs::path(root_) / "data";
  const fs::path log = fs::path(root_) / "server.log";
  port_ = port;
  const pid_t pid = Spawn({{(bin / "postgres").string(),
                            "-D",
                            data.string(),
                            "-c",
                            "listen_addresses=127.0.0.1",
                            "-c",
                            "port=" + std::to_string(port_),
                            "-c",
                            "unix_socket_directories=" + root_,
                            "-c",
                            "fsync=off",
                            "-c",
                            "synchronous_commit=off",
                            "-c",
                            "full_page_writes=off",
                            "-c",
                            "shared_buffers=16MB",
                            "-c",
                            "max_connections=50",
                            "-c",
                            "wal_level=minimal",
                            "-c",
                            "max_wal_senders=0"}},
                          account, log, root_);
  const std::string ping = connection_string("postgres") + " connect_timeout=2";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (true) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      const std::string tail = Tail(log);
      if (tail.find("could not bind") == std::string::npos && tail.find("in use") == std::string::npos)
        Fail("the server did not start:\n" + tail);
      return;  // port taken
    }
    if (PQping(ping.c_str()) == PQPING_OK) {
      server_pid_ = pid;
      return;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      WaitExit(pid);
      Fail("the server did not answer within 60 s:\n" + Tail(log));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// If this process dies without running destructors, its end of the pipe closes and the
// watchdog stops the server and deletes the folder.
void PgCluster::start_watchdog() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) Fail("pipe failed");
  watchdog_pipe_ = fds[1];
  const std::string script =
      "cat >/dev/null; kill -INT \"$1\" 2>/dev/null; i=0; "
      "while kill -0 \"$1\" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done; "
      "kill -KILL \"$1\" 2>/dev/null; rm -rf \"$2\"";
  watchdog_pid_ = Spawn({{"/bin/sh", "-c", script, "pg-watchdog", std::to_string(server_pid_), root_}},
                        Account{}, {}, "/", fds[0], true);
  ::close(fds[0]);
}

void PgCluster::stop_watchdog() noexcept {
  // It goes first so it never signals a reused pid.
  if (watchdog_pid_ > 0) {
    ::kill(watchdog_pid_, SIGKILL);
    WaitExit(watchdog_pid_);
    watchdog_pid_ = -1;
  }
  if (watchdog_pipe_ >= 0) {
    ::close(watchdog_pipe_);
    watchdog_pipe_ = -1;
  }
}

void PgCluster::stop_server() noexcept {
  if (server_pid_ <= 0) return;
  ::kill(server_pid_, SIGINT);  // fast shutdown
  int status = 0;
  bool exited = false;
  for (int i = 0; i < 1000 && !exited; ++i) {
    exited = ::waitpid(server_pid_, &status, WNOHANG) == server_pid_;
    if (!exited) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!exited) {
    ::kill(server_pid_, SIGKILL);
    WaitExit(server_pid_);
  }
  server_pid_ = -1;
}

void PgCluster::restart() {
  stop_watchdog();
  stop_server();
  // The port was ours a moment ago; another binary may take it only by bad luck.
  for (int attempt = 0; attempt < 50 && server_pid_ < 0; ++attempt) {
    start_server(port_);
    if (server_pid_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (server_pid_ < 0) Fail("the restarted server could not take its port " + std::to_string(port_));
  start_watchdog();
}

PgCluster::~PgCluster() { stop(); }

void PgCluster::stop() noexcept {
  stop_watchdog();
  stop_server();
  if (!root_.empty()) {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
    root_.clear();
  }
}

std::string PgCluster::connection_string(const std::string& database) const {
  return "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=" + database + " user=" + kSuperuser;
}

std::string PgCluster::uri(const std::string& database) const {
  return "postgresql://" + std::string(kSuperuser) + "@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

dac::ConnectionParams PgCluster::params(const std::string& database) const {
  return {{"Server", "127.0.0.1"},
          {"Port", std::to_string(port_)},
          {"Database", database},
          {"User_Name", kSuperuser}};
}

PgDatabase::PgDatabase(const std::string& ctype) {
  std::random_device random;
  std::uniform_int_distribution<unsigned> hex(0, 15);
  name_ = "t_";
  for (int i = 0; i < 16; ++i) name_ += "0123456789abcdef"[hex(random)];
  // Copying the files beats WAL-logging them for a small, fresh database. Sorted bytewise as
  // the cluster is, with a UTF-8 character type so that UPPER and LOWER cover every letter, as
  // the deployment notes ask of a database.
  AdminExec(PgCluster::instance().connection_string("postgres"), [this, &ctype](int version) {
    return "CREATE DATABASE " + name_ + " TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE '" + ctype + "'" +
           (version >= 150000 ? " STRATEGY FILE_COPY" : "");
  });
}

PgDatabase::~PgDatabase() {
  try {
    AdminExec(PgCluster::instance().connection_string("postgres"),
              [this](int) { return "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)"; });
  } catch (const std::exception&) {
    // The cluster goes at process end anyway.
  }
}

std::string PgDatabase::connection_string() const { return PgCluster::instance().connection_string(name_); }

std::string PgDatabase::uri() const { return PgCluster::instance().uri(name_); }

dac::ConnectionParams PgDatabase::params() const { return PgCluster::instance().params(name_); }

std::unique_ptr<dac::Connection> PgDatabase::open() const { return dac::Open("PG", params()); }

}  // namespace test_support
