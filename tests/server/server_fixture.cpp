#include "server_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/dac/open.h"
#include "platform/datasnap/class_registry.h"
#include "platform/datasnap/late_bound_call.h"
#include "platform/rtl/utf.h"
#include "schema/schema_version.h"
#include "server/class_ids.h"
#include "server/password.h"
#include "support/child_exit.h"

extern char** environ;

namespace server_test {
namespace {

// Hashing is slow on purpose: each password is hashed once per test process.
const std::string& HashOf(rtl::StringView password) {
  static std::mutex mutex;
  static std::map<rtl::String, std::string> hashes;
  std::lock_guard lock(mutex);
  auto& hash = hashes[rtl::String(password)];
  if (hash.empty()) hash = server::HashPassword(rtl::ToUtf8(password));
  return hash;
}

const char* const kFixture[] = {
    "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR) VALUES (1, 'Empresa Uno', '900.1', 57)",
    "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR) VALUES (2, 'Empresa Dos', '900.2', 57)",
    "INSERT INTO GN_USEMP (COD_USUA, COD_EMPR) VALUES ('demo', 1)",
    "INSERT INTO GN_USEMP (COD_USUA, COD_EMPR) VALUES ('tercero', 1)",
    "INSERT INTO GN_USEMP (COD_USUA, COD_EMPR) VALUES ('otro', 2)",
    "INSERT INTO GN_USEMP (COD_USUA, COD_EMPR) VALUES ('inactivo', 1)",
    "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, ACT_ESTA) VALUES (1, 1001, 'Ana', "
    "'Pérez', 'A')",
    "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, ACT_ESTA) VALUES (1, 1002, 'Luis', "
    "'Gómez', 'A')",
    "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, ACT_ESTA) VALUES (2, 2001, 'Secreto', "
    "'Ajeno', "
    "'A')",
    "INSERT INTO BP_INSIG (COD_EMPR, COD_INSI, NOM_INSI, PUN_INSI) VALUES (1, 1, 'Puntualidad', 10)",
    "INSERT INTO BP_INSIG (COD_EMPR, COD_INSI, NOM_INSI, PUN_INSI) VALUES (2, 1, 'Ajena', 10)",
    "INSERT INTO BP_ASINS (COD_EMPR, RMT_ASIG, COD_EMPL, COD_INSI, FEC_ASIG) VALUES (1, 1, 1001, 1, "
    "'2024-01-10')",
    "INSERT INTO BP_ASINS (COD_EMPR, RMT_ASIG, COD_EMPL, COD_INSI, FEC_ASIG) VALUES (1, 2, 1002, 1, "
    "'2024-01-20')",
    "INSERT INTO BP_ASINS (COD_EMPR, RMT_ASIG, COD_EMPL, COD_INSI, FEC_ASIG) VALUES (1, 3, 1001, 1, "
    "'2024-03-01')",
    "INSERT INTO BP_ASINS (COD_EMPR, RMT_ASIG, COD_EMPL, COD_INSI, FEC_ASIG) VALUES (2, 1, 2001, 1, "
    "'2024-01-15')",
    "INSERT INTO GN_PAISE (COD_PAIS, NOM_PAIS) VALUES (57, 'Colombia')",
    "INSERT INTO GN_DIVIP (COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA, NOM_MPIO) VALUES (57, 5, 0, 0, "
    "'Antioquia')",
    "INSERT INTO GN_DIVIP (COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA, NOM_MPIO) VALUES (57, 5, 1, 0, "
    "'Medellín')",
    "INSERT INTO GN_DIVIP (COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA, NOM_MPIO) VALUES (57, 5, 1, 3, 'El "
    "Poblado')",
};

}  // namespace

TestDatabase::TestDatabase(const std::string& driver, bool with_fixture) : driver_(driver) {
  if (is_pg()) {
    pg_.emplace();
    target_ = pg_->uri();
  } else {
    sqlite_.emplace();
    target_ = sqlite_->path().string();
  }
  if (!with_fixture) return;
  auto db = Open();
  schema::Initialise(*db);
  for (const char* sql : kFixture) db->execute(sql);
  struct User {
    const char* code;
    rtl::StringView password;
    const char* type;
    const char* state;
  };
  const User users[] = {{"demo", kDemoPassword, "ADM", "A"},
                        {"tercero", kThirdPassword, "OPE", "A"},
                        {"otro", kOtherPassword, "OPE", "A"},
                        {"inactivo", kDemoPassword, "OPE", "I"}};
  for (const auto& u : users) {
    auto st = db->prepare(
        "INSERT INTO GN_USUAR (COD_USUA, NOM_USUA, PAS_HASH, TIP_USUA, ACT_ESTA) VALUES "
        "(:C, :C, :H, :T, :S)");
    st->bind("C", dac::DataType::String, dac::Value::text(u.code));
    st->bind("H", dac::DataType::String, dac::Value::text(HashOf(u.password)));
    st->bind("T", dac::DataType::String, dac::Value::text(u.type));
    st->bind("S", dac::DataType::String, dac::Value::text(u.state));
    st->step();
  }
}

std::unique_ptr<dac::Connection> TestDatabase::Open() const {
  return is_pg() ? pg_->open() : sqlite_->open();
}

void TestDatabase::Exec(const std::string& sql) const { Open()->execute(sql); }

std::int64_t TestDatabase::Scalar(const std::string& sql) const {
  auto db = Open();
  auto st = db->prepare(sql);
  if (st->step() != dac::StepResult::Row) throw std::runtime_error("no row: " + sql);
  return st->value(0).as_integer();
}

std::filesystem::path ServerProcess::Program() {
  return std::filesystem::path(INSIGNIAS_BINARY_DIR) / "bin" / "insignias-server";
}

ServerProcess::ServerProcess(std::vector<std::string> args, const std::string& log) {
  args.insert(args.begin(), Program().string());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, log.empty() ? "/dev/null" : log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  out_fd_ = out[0];
  if (rc != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + Program().string());
  }
}

std::unique_ptr<ServerProcess> ServerProcess::Serving(const std::string& target, const std::string& log,
                                                      std::vector<std::string> extra_args) {
  std::vector<std::string> args{"--listen", "127.0.0.1:0", "--database", target};
  if (std::find(extra_args.begin(), extra_args.end(), "--threads") == extra_args.end())
    args.insert(args.end(), {"--threads", "16"});
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  auto process = std::make_unique<ServerProcess>(std::move(args), log);
  // The program prints one line once it listens: "... listening on 127.0.0.1:<port> ...".
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (line.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{process->out_fd_, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
      throw std::runtime_error("insignias-server did not start listening");
    char buf[256];
    const auto n = ::read(process->out_fd_, buf, sizeof buf);
    if (n <= 0) throw std::runtime_error("insignias-server ended before listening: " + line);
    line.append(buf, static_cast<std::size_t>(n));
  }
  const auto at = line.find("127.0.0.1:");
  if (at == std::string::npos) throw std::runtime_error("unexpected first line: " + line);
  process->port_ = std::stoi(line.substr(at + 10));
  return process;
}

int ServerProcess::Run(std::vector<std::string> args, std::string* output, const std::string& log) {
  ServerProcess process(std::move(args), log);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(process.out_fd_, buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<std::size_t>(n));
  int status = 0;
  ::waitpid(process.pid_, &status, 0);
  process.pid_ = -1;
  if (output) *output = text;
  return test_support::ShellStatus(status);
}

int ServerProcess::Terminate() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  const auto status = test_support::WaitForExit(pid_, std::chrono::seconds(60));
  if (!status) {
    Kill();
    return 128 + SIGKILL;
  }
  pid_ = -1;
  return *status;
}

void ServerProcess::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    // A server that does not stop within ten seconds is killed.
    if (test_support::WaitForExit(pid_, std::chrono::seconds(10))) pid_ = -1;
    Kill();
  }
  if (out_fd_ >= 0) ::close(out_fd_);
}

ole::Variant LoginRecord(rtl::StringView user, rtl::StringView password, rtl::Integer company) {
  return ole::VarArrayOf({ole::Variant(u"ALIAS"), ole::Variant(user), ole::Variant(password),
                          ole::Variant(u"ADM"), ole::Variant(company), ole::Variant(u"ZInsCalc"),
                          ole::Variant(u"127.0.0.1"), ole::Variant(u"LOCAL"), ole::Variant(u"N")});
}

rtl::Integer LogIn(datasnap::IAppServer& server, rtl::StringView user, rtl::StringView password,
                   rtl::Integer company) {
  ole::Variant record = LoginRecord(user, password, company), output = ole::VarArrayCreate(0, -1),
               error = rtl::String();
  const auto status = datasnap::Invoke(server, u"ProgramLogin", {&record, &output, &error}).AsInteger();
  EXPECT_EQ(status, 0) << rtl::ToUtf8(error.AsString());
  if (status != 0) return 0;
  return output[0].AsInteger();
}

std::string WayName(const ::testing::TestParamInfo<Way>& info) {
  return info.param.driver + (info.param.transport == Transport::Http ? "_Http" : "_InProcess");
}

void ServerTest::SetUp() {
  db_.emplace(GetParam().driver);
  if (http()) process_ = ServerProcess::Serving(db_->target());
}

void ServerTest::TearDown() { process_.reset(); }

std::unique_ptr<datasnap::IAppServer> ServerTest::NewObject() {
  if (http())
    return datasnap::ClassRegistry::CreateObject(rtl::FromUtf8(process_->address()), server::kRemoteProgId,
                                                 server::kRemoteClassId);
  auto object = datasnap::ClassRegistry::CreateInProcessObject(server::kLocalProgId, server::kLocalClassId);
  ole::Variant protocol = rtl::String(db_->is_pg() ? u"PG" : u"SQLITE");
  ole::Variant target = rtl::FromUtf8(db_->target());
  datasnap::Invoke(*object, u"Set_Appserver", {&protocol, &target});
  return object;
}

std::unique_ptr<datasnap::IAppServer> ServerTest::LoggedIn(rtl::StringView user, rtl::StringView password,
                                                           rtl::Integer company, rtl::Integer* session) {
  auto object = NewObject();
  const auto id = LogIn(*object, user, password, company);
  if (session) *session = id;
  return object;
}

}  // namespace server_test
