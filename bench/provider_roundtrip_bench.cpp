// One provider round trip over HTTP (the employee query of the process form through
// insignias-server on loopback, login done once) against the same query run directly through
// the database layer on the same SQLite file, in the same run. The server is the real program,
// started beside this benchmark on a demo database made for the run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/dac/open.h"
#include "platform/data/params.h"
#include "platform/datasnap/http_app_server.h"
#include "platform/datasnap/json_codec.h"
#include "platform/datasnap/late_bound_call.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/utf.h"

// Measures an employee query through a child server process and directly on the same database
// file, and then the packet codec alone against a JSON tree. TheSetup creates the demo database
// and starts the server the first time a size is needed, and later calls reuse both. Baseline and
// OverHttp take their statement and date range from the same place, and each reports its row count
// so the answers can be compared. The codec benchmarks need no server, as EmployeePacket makes
// their data in memory. At the end main stops the servers before it deletes their folder.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Both sides run this text. The :P_ names must match those in EmployeeParams and in the baseline's
// bind calls.
constexpr char16_t kStatement[] =
    u"SELECT DISTINCT A.COD_EMPL, B.NOM_EMPL, B.APE_EMPL FROM BP_ASINS A, BI_EMPLE B WHERE A.COD_EMPR = "
    u"B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL AND A.COD_EMPR = :P_COD_EMPR AND A.FEC_ASIG BETWEEN :P_FEC_INIC "
    u"AND :P_FEC_FINA";
// TheSetup puts this in the environment that the child processes inherit, and OverHttp sends the
// same value at login.
constexpr const char* kPassword = "banco-de-pruebas";

// Resolves the running executable through /proc, so the lookup does not depend on the working
// directory.
fs::path Beside(const char* program) { return fs::read_symlink("/proc/self/exe").parent_path() / program; }

// The server program as a child; stopped at the end.
class Server {
 public:
  // Runs the program with `args` to its end (stdout kept in *out) or, with `serve`, until it
  // prints its first line.
  Server(std::vector<std::string> args, bool serve, std::string* out = nullptr) {
    // posix_spawn does not search PATH, so the full path serves both as the program to start and
    // as its first argument.
    args.insert(args.begin(), Beside("insignias-server").string());
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must stay unchanged until the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the write end of the pipe, and its stderr is discarded.
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
      throw std::runtime_error("cannot start " + std::string(argv[0]));
    // The parent closes its own write end next. While it stayed open, the read loop would not see
    // the end of the output after the child exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) {
      text.append(buf, static_cast<std::size_t>(n));
      // A serving child keeps its stdout open, so waiting for the end of the output would hang.
      // The text may already hold more than the first line.
      if (serve && text.find('\n') != std::string::npos) break;
    }
    ::close(pipe_fds[0]);
    if (out) *out = text;
    if (!serve) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
      // The child has been reaped, so the destructor must not signal or wait for this pid again.
      pid_ = -1;
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("insignias-server failed");
    }
  }
  ~Server() {
    // The test also keeps -1 away from kill, where it would mean every process this user may
    // signal. Waiting after SIGTERM means the server is gone when the destructor returns.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

// The order is part of the contract: Baseline reads the dates at positions 1 and 2. The range
// follows the current day, so on 15/03/2024 it runs from 16/11/2023 to 15/04/2024.
data::TParams EmployeeParams() {
  data::TParams params;
  params.CreateParam(data::ftSmallint, u"P_COD_EMPR", data::ptInput).SetAsSmallInt(1);
  params.CreateParam(data::ftDate, u"P_FEC_INIC", data::ptInput).SetAsDate(rtl::Date() - 120);
  params.CreateParam(data::ftDate, u"P_FEC_FINA", data::ptInput).SetAsDate(rtl::Date() + 31);
  return params;
}

struct Setup {
  fs::path folder;
  std::string database;
  std::unique_ptr<Server> server;
  std::string address;
};

// One demo database and server per size, for the whole run.
std::map<int, std::unique_ptr<Setup>> g_setups;

// The process id keeps runs at the same time apart. All sizes share the folder, with one database
// file each.
fs::path Folder() { return fs::temp_directory_path() / ("insignias-bench-" + std::to_string(::getpid())); }

// The benchmark library may call a benchmark function several times while it settles the iteration
// count. Keeping the setup per size avoids a new database and server on each call, and the work
// falls outside the timed loops.
Setup& TheSetup(int employees) {
  auto& setup = g_setups[employees];
  if (setup) return *setup;
  setup = std::make_unique<Setup>();
  setup->folder = Folder();
  fs::create_directories(setup->folder);
  setup->database = (setup->folder / ("demo-" + std::to_string(employees) + ".db")).string();
  ::setenv("INSIGNIAS_PASSWORD", kPassword, 1);
  // This temporary returns only after the program has ended successfully, so the database is
  // complete before the serving process opens it.
  Server({"--database", setup->database, "--init-demo", std::to_string(employees)}, false);
  std::string line;
  // Port 0 lets the system choose a free port, so the real one has to be read from the server's
  // first line.
  setup->server = std::make_unique<Server>(
      std::vector<std::string>{"--listen", "127.0.0.1:0", "--database", setup->database}, true, &line);
  const auto at = line.find("127.0.0.1:");
  if (at == std::string::npos) throw std::runtime_error("server did not start: " + line);
  // The prefix searched for is ten characters long, and stoi stops at the first character after
  // the digits.
  setup->address = "127.0.0.1:" + std::to_string(std::stoi(line.substr(at + 10)));
  return *setup;
}

void Baseline(benchmark::State& state, int employees) {
  const auto& setup = TheSetup(employees);
  auto db = dac::Open("SQLITE", {{"Database", setup.database}, {"OpenMode", "ReadOnly"}});
  const auto params = EmployeeParams();
  std::size_t rows = 0;
  for (auto _ : state) {
    // Preparing and binding are timed too, since the other side sends the statement and its
    // parameters with each request.
    auto st = db->prepare(rtl::ToUtf8(kStatement));
    st->bind("P_COD_EMPR", dac::DataType::SmallInt, dac::Value::integer(1));
    st->bind("P_FEC_INIC", dac::DataType::Date, dac::Value::date(params[1].AsDateTime()));
    st->bind("P_FEC_FINA", dac::DataType::Date, dac::Value::date(params[2].AsDateTime()));
    // Reset on each pass, so the counter shows the rows of one answer and not a running total.
    rows = 0;
    while (st->step() == dac::StepResult::Row) {
      // Reading every column makes the baseline fetch the values and not just step over the rows.
      for (int i = 0; i < st->column_count(); ++i) benchmark::DoNotOptimize(st->value(i));
      ++rows;
    }
  }
  state.counters["rows"] = static_cast<double>(rows);
}

void OverHttp(benchmark::State& state, int employees) {
  const auto& setup = TheSetup(employees);
  datasnap::HttpAppServer server(rtl::FromUtf8(setup.address), u"ZInsCalc.ZInsCalcDmr", u"");
  // The login values are passed by position, so their order matters.
  ole::Variant login =
      ole::VarArrayOf({ole::Variant(u"ALIAS"), ole::Variant(u"demo"), ole::Variant(rtl::FromUtf8(kPassword)),
                       ole::Variant(u""), ole::Variant(rtl::Integer{1}), ole::Variant(u"ZInsCalc"),
                       ole::Variant(u"127.0.0.1"), ole::Variant(u"DCOM"), ole::Variant(u"N")});
  ole::Variant output, error;
  if (datasnap::Invoke(server, u"ProgramLogin", {&login, &output, &error}).AsInteger() != 0) {
    state.SkipWithError("login refused");
    return;
  }
  const auto params = EmployeeParams();
  std::size_t rows = 0;
  for (auto _ : state) {
    const auto packet = server.GetRecords(u"DtsPQbe", kStatement, params);
    rows = packet.rows.size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
  // The goal is set for the form's employee list of a thousand.
  if (employees >= 1000) state.counters["goal_max_ratio"] = 2.0;
}

// The employee query's answer, made here: codes, names and surnames of `rows` employees.
data::DataPacket EmployeePacket(int rows) {
  data::DataPacket packet;
  packet.fieldDefs.Add(u"COD_EMPL", data::ftFloat, 0);
  packet.fieldDefs.Add(u"NOM_EMPL", data::ftString, 40);
  packet.fieldDefs.Add(u"APE_EMPL", data::ftString, 40);
  for (int i = 0; i < rows; ++i) {
    data::RecordBuffer row;
    // Values follow the order of the field definitions: row 0 is 1000, "NOMBRE 0", "APELLIDO MUÑOZ
    // 0". The Ñ makes the codec handle text outside ASCII.
    row.values = {ole::Variant(1000.0 + i), ole::Variant(u"NOMBRE " + rtl::FromUtf8(std::to_string(i))),
                  ole::Variant(u"APELLIDO MUÑOZ " + rtl::FromUtf8(std::to_string(i)))};
    packet.rows.push_back(std::move(row));
  }
  return packet;
}

// The codec's share of a round trip, each side against a generic JSON tree of the same text
// (parsing it, or writing it out).
void DecodeWithTree(benchmark::State& state, int rows) {
  // Encoded once before the loop, so only the parsing is timed, and on the same text that
  // DecodePacket reads.
  const std::string body = datasnap::EncodeDataPacket(EmployeePacket(rows));
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(body));
}

void DecodePacket(benchmark::State& state, int rows) {
  const std::string body = datasnap::EncodeDataPacket(EmployeePacket(rows));
  for (auto _ : state) benchmark::DoNotOptimize(datasnap::DecodeDataPacket(body));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void EncodeWithTree(benchmark::State& state, int rows) {
  // The tree comes from the codec's own output, so dump writes out the same data that EncodePacket
  // does.
  const auto tree = nlohmann::json::parse(datasnap::EncodeDataPacket(EmployeePacket(rows)));
  for (auto _ : state) benchmark::DoNotOptimize(tree.dump());
}

void EncodePacket(benchmark::State& state, int rows) {
  const auto packet = EmployeePacket(rows);
  for (auto _ : state) benchmark::DoNotOptimize(datasnap::EncodeDataPacket(packet));
}

}  // namespace

int main(int argc, char** argv) {
  // Checked first, because the Server constructor would otherwise throw in the middle of a
  // benchmark.
  if (!fs::exists(Beside("insignias-server"))) {
    std::cerr << "provider_roundtrip_bench: insignias-server is not beside this program\n";
    return 1;
  }
  for (int employees : {100, 1000}) {
    const std::string group = "ProviderRoundtrip" + std::to_string(employees);
    benchmark::RegisterBenchmark((group + "/baseline").c_str(), Baseline, employees)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((group + "/Http").c_str(), OverHttp, employees)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("PacketDecode1000/baseline", DecodeWithTree, 1000)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("PacketDecode1000/Codec", DecodePacket, 1000)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("PacketEncode1000/baseline", EncodeWithTree, 1000)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("PacketEncode1000/Codec", EncodePacket, 1000)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Destroys the Server objects and so stops their processes while the database files still exist.
  // Left to static destruction, this would happen after the folder is removed.
  g_setups.clear();
  std::error_code ignored;
  // The error_code form does not throw if the removal fails. The folder may not exist at all when
  // a filter selected only the codec benchmarks.
  fs::remove_all(Folder(), ignored);
  return 0;
}
