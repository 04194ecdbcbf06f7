/*
 * Starts another program, either as a child that is waited for or in place of the current process.
 * Both ways put the program's path first in the command and hand the strings to POSIX as a
 * null-terminated pointer array. Only the child way builds its own environment; the other passes
 * on the current one unchanged.
 */
#include "host/child_program.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace host {
namespace {

// The pointers lead into the strings themselves, so `texts` must outlive the call that uses them
// and must not change meanwhile.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::vector<std::string> CommandOf(const std::filesystem::path& program,
                                   const std::vector<std::string>& arguments) {
  std::vector<std::string> command{program.string()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

}  // namespace

int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> command = CommandOf(program, arguments);
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool replaced = false;
    // The "=" makes the whole name match: an extra PATH drops "PATH=..." but keeps "PATHS=...".
    for (const auto& [name, value] : extra) replaced = replaced || text.starts_with(name + "=");
    if (!replaced) environment.push_back(text);
  }
  for (const auto& [name, value] : extra) environment.push_back(name + "=" + value);
  auto argv = Pointers(command);
  auto envp = Pointers(environment);
  pid_t pid = -1;
  // posix_spawn returns the error number instead of setting errno, and takes argv[0] as a path
  // without searching PATH.
  const int spawned = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data());
  if (spawned != 0)
    throw std::runtime_error("no se puede iniciar " + program.string() + ": " + std::strerror(spawned));
  int status = 0;
  // A signal can interrupt the wait; trying again keeps the child from being left uncollected.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) throw std::runtime_error("no se pudo esperar a " + program.string());
  // Exit status 3 gives 3; an end by signal 9 gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ReplaceWithProgram(const std::filesystem::path& program,
                               const std::vector<std::string>& arguments) {
  std::vector<std::string> command = CommandOf(program, arguments);
  auto argv = Pointers(command);
  execv(argv[0], argv.data());
  return "no se puede iniciar " + program.string() + ": " + std::strerror(errno);
}

}  // namespace host
