// How soon `insignias run` shows its closing message after the run has ended as the database
// records it (BP_EJLIQ.FEC_FINA), at 10,000 and 100,000 employees, with the LOCAL protocol and
// with DCOM through insignias-server on loopback. "<Group>/baseline" times the run itself in the
// database (FEC_INIC to FEC_FINA); "<Group>/host" times FEC_INIC to the closing message, so the
// ratio is what the host adds to the run; its counter closing_ms is the wait after the run's end,
// with the goal of 100 ms.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dac/open.h"
#include "run/server_process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using WallClock = std::chrono::system_clock;

constexpr char kPassword[] = "clave-de-banco-7";

// A program started with its stdout on a pipe; killed and reaped when still running at the end.
class Child {
 public:
  Child(const std::string& program, std::vector<std::string> arguments) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (failed != 0) throw std::runtime_error("cannot start " + program);
    out_ = fdopen(fds[0], "r");
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      Wait();
    }
    if (out_) fclose(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The next line of its stdout and the moment it came; nullopt at its end.
  std::optional<std::pair<std::string, WallClock::time_point>> Line() {
    char* line = nullptr;
    size_t size = 0;
    const ssize_t read = getline(&line, &size, out_);
    const auto now = WallClock::now();
    std::optional<std::pair<std::string, WallClock::time_point>> result;
    if (read >= 0) result.emplace(std::string(line, static_cast<size_t>(read)), now);
    free(line);
    return result;
  }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

// A local date-time as the database keeps it (days since 30/12/1899) as a moment.
WallClock::time_point Moment(double local_days) {
  const double local_seconds = (local_days - 25569.0) * 86400.0;  // 25569: 01/01/1970
  const std::time_t whole = static_cast<std::time_t>(std::floor(local_seconds));
  std::tm fields{};
  gmtime_r(&whole, &fields);  // the local fields, read as they are
  fields.tm_isdst = -1;
  const auto millis = std::lround((local_seconds - static_cast<double>(whole)) * 1000.0);
  return WallClock::from_time_t(std::mktime(&fields)) + std::chrono::milliseconds(millis);
}

// A demo database of one size, made once per process with insignias-server.
class DemoDatabase {
 public:
  explicit DemoDatabase(int employees) {
    char pattern[] = "/tmp/insignias-closing-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
    folder_ = pattern;
    Child init(INSIGNIAS_SERVER_PATH,
               {"--init-demo", std::to_string(employees), "--database", file().string()});
    while (init.Line()) {
    }
    if (init.Wait() != 0) throw std::runtime_error("insignias-server --init-demo failed");
  }
  ~DemoDatabase() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path file() const { return folder_ / "demo.db"; }
  fs::path folder() const { return folder_; }

  static DemoDatabase& Of(int employees) {
    static std::map<int, std::unique_ptr<DemoDatabase>> made;
    auto& slot = made[employees];
    if (!slot) slot = std::make_unique<DemoDatabase>(employees);
    return *slot;
  }

 private:
  fs::path folder_;
};

struct Timing {
  WallClock::time_point started;  // FEC_INIC
  WallClock::time_point ended;    // FEC_FINA
  WallClock::time_point closing;  // the closing message on the host's stdout
};

Timing RunOnce(const DemoDatabase& demo, const run_test::ServerProcess* server) {
  std::vector<std::string> arguments{
      "run", "--user", "demo", "--company", "1", "--output", (demo.folder() / "informes").string()};
  if (server)
    arguments.insert(arguments.end(), {"--protocol", "DCOM", "--server", server->address()});
  else
    arguments.insert(arguments.end(), {"--database", demo.file().string()});
  Child host(INSIGNIAS_PATH, arguments);
  std::optional<WallClock::time_point> closing;
  while (auto line = host.Line())
    if (!closing && line->first.rfind("Tiempo Total de Proceso", 0) == 0) closing = line->second;
  host.Wait();
  if (!closing) throw std::runtime_error("no closing message");
  auto db = dac::Open("SQLITE", {{"Database", demo.file().string()}});
  auto query = db->prepare("SELECT FEC_INIC, FEC_FINA FROM BP_EJLIQ ORDER BY FEC_INIC DESC LIMIT 1");
  if (query->step() != dac::StepResult::Row) throw std::runtime_error("no run in BP_EJLIQ");
  return {Moment(query->value(0).as_timestamp()), Moment(query->value(1).as_timestamp()), *closing};
}

double Seconds(WallClock::duration d) { return std::chrono::duration<double>(d).count(); }

void Measure(benchmark::State& state, int employees, bool dcom, bool host) {
  try {
    auto& demo = DemoDatabase::Of(employees);
    std::optional<run_test::ServerProcess> server;
    if (dcom) server.emplace(demo.file().string());
    double closing_ms = 0;
    for (auto _ : state) {
      const Timing t = RunOnce(demo, dcom ? &*server : nullptr);
      state.SetIterationTime(Seconds((host ? t.closing : t.ended) - t.started));
      closing_ms = Seconds(t.closing - t.ended) * 1000;
    }
    if (host) {
      state.counters["closing_ms"] = closing_ms;
      state.counters["goal_max_closing_ms"] = 100;
    }
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("INSIGNIAS_PASSWORD", kPassword, 1);
  // One run per iteration: a run of 100,000 employees takes seconds.
  for (const int employees : {10000, 100000})
    for (const bool dcom : {false, true})
      for (const bool host : {false, true}) {
        const std::string name = std::string(dcom ? "ClosingDcom" : "ClosingLocal") +
                                 std::to_string(employees) + (host ? "/host" : "/baseline");
        benchmark::RegisterBenchmark(name.c_str(),
                                     [=](benchmark::State& state) { Measure(state, employees, dcom, host); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
      }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
