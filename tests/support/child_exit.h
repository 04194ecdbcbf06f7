#pragma once
// The end of a program a test started: looked for without blocking, under one bound.
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>

#include "support/wait_until.h"

namespace test_support {

// waitpid's status as a shell says it: the exit status, or 128 + the signal that ended it.
inline int ShellStatus(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The child's status once it has ended (it is reaped then; 0 when it was no child of ours any
// more); nothing while it still runs past `bound`.
inline std::optional<int> WaitForExit(pid_t pid, std::chrono::steady_clock::duration bound) {
  int status = 0;
  if (!WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) != 0; }, bound, std::chrono::milliseconds(10)))
    return std::nullopt;
  return ShellStatus(status);
}

}  // namespace test_support
