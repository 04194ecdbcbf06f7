#include "support/tmux_pane.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <stdexcept>

#include "support/wait_until.h"

namespace test_support {
namespace {

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string TmuxPane::Program() {
  for (const char* candidate : {"/usr/bin/tmux", "/usr/local/bin/tmux"})
    if (::access(candidate, X_OK) == 0) return candidate;
  return {};
}

TmuxPane::TmuxPane(const std::string& command, int columns, int rows) : program_(Program()) {
  if (program_.empty()) throw std::runtime_error("tmux is needed (./run deps installs it)");
  static std::atomic<int> panes{0};
  socket_ = (std::filesystem::temp_directory_path() /
             ("insignias-tmux-" + std::to_string(::getpid()) + "-" + std::to_string(panes++)))
                .string();
  int status = 0;
  const std::string err = Tmux("new-session -d -s pane -x " + std::to_string(columns) + " -y " +
                                   std::to_string(rows) + " " + Quoted(command) + " 2>&1",
                               &status);
  if (status != 0) throw std::runtime_error("tmux: " + err);
}

TmuxPane::~TmuxPane() {
  Tmux("kill-server 2>/dev/null");
  std::error_code ignored;
  std::filesystem::remove(socket_, ignored);
}

void TmuxPane::Type(const std::string& keys) const { Tmux("send-keys -t pane " + keys + " 2>/dev/null"); }

std::string TmuxPane::Screen() const { return Tmux("capture-pane -p -J -S - -t pane 2>/dev/null"); }

std::string TmuxPane::Rows() const { return Tmux("capture-pane -p -S - -t pane 2>/dev/null"); }

std::optional<std::string> TmuxPane::WaitFor(const std::string& pattern) const {
  const std::regex wanted(pattern);
  std::optional<std::string> found;
  WaitUntil([&] {
    const std::string screen = Screen();
    std::smatch match;
    if (!std::regex_search(screen, match, wanted)) return false;
    found = match.size() > 1 ? match[1].str() : match[0].str();
    return true;
  });
  return found;
}

std::string TmuxPane::Tmux(const std::string& arguments, int* status) const {
  const std::string line = Quoted(program_) + " -S " + Quoted(socket_) + " -f /dev/null " + arguments;
  std::string out;
  FILE* pipe = ::popen(line.c_str(), "r");
  if (pipe == nullptr) {
    if (status != nullptr) *status = -1;
    return out;
  }
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int ended = ::pclose(pipe);
  if (status != nullptr) *status = WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
  return out;
}

}  // namespace test_support
