#include "program_run.h"
#include "support/child_exit.h"
#include "support/file_text.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace host_test {
namespace {

using test_support::ReadFile;

// The result points into the strings of texts, so that vector must outlive it and stay unchanged.
// The closing null is the end mark posix_spawn needs on both argv and envp.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ProgramRun::ProgramRun(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment) {
  // mkdtemp replaces the six X in place, so it needs a writable string, and pattern holds the real
  // folder name only after the call.
  std::string pattern = (std::filesystem::temp_directory_path() / "insignias-host-run-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env_text;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const auto name = text.substr(0, text.find('='));
    // Names present in environment are skipped here, so an overriding value stands alone instead
    // of beside the inherited one, and a name with an empty value ends up absent.
    if (!environment.contains(name)) env_text.push_back(text);
  }
  for (const auto& [name, value] : environment)
    if (!value.empty()) env_text.push_back(name + "=" + value);  // an empty value removes it
  auto argv = Pointers(argv_text);
  auto envp = Pointers(env_text);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Reading stdin gives end of file at once, so a program that asks for input cannot hang the
  // test.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (folder_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, (folder_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // Its own session: no terminal to ask a password on, as a script runs it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  // posix_spawn does no PATH search, so program has to be a path. It returns the error number,
  // which is why the result is tested against 0 after both helper objects are released.
  const int spawned = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("posix_spawn " + program.string() + " failed");
}

ProgramRun::~ProgramRun() {
  if (!status_ && pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void ProgramRun::Signal(int signal) const {
  if (!status_ && pid_ > 0) kill(pid_, signal);
}

int ProgramRun::Wait(std::chrono::seconds limit) {
  if (status_) return *status_;
  status_ = test_support::WaitForExit(pid_, limit);
  if (!status_) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    status_ = test_support::ShellStatus(status);
  }
  return *status_;
}

std::optional<std::string> ProgramRun::WaitForOutput(const std::string& pattern, std::chrono::seconds limit) {
  const std::regex wanted(pattern);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    std::smatch match;
    const std::string text = Output();
    if (std::regex_search(text, match, wanted)) return match.size() > 1 ? match[1].str() : match[0].str();
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = test_support::ShellStatus(status);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

std::string ProgramRun::Output() const { return ReadFile(folder_ / "stdout"); }
std::string ProgramRun::Errors() const { return ReadFile(folder_ / "stderr"); }

Finished RunToEnd(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const std::map<std::string, std::string>& environment) {
  ProgramRun run(program, arguments, environment);
  const int status = run.Wait();
  // The braces evaluate left to right while run still exists; its folder is removed only on
  // return.
  return {status, run.Output(), run.Errors()};
}

}  // namespace host_test
