#pragma once
// A real terminal for a test: a tmux server of the pane's own (its own socket, no user
// configuration) with one pane of the given size running a shell command.
#include <optional>
#include <string>

namespace test_support {

class TmuxPane {
 public:
  // Throws std::runtime_error when tmux is missing or does not start.
  TmuxPane(const std::string& command, int columns, int rows);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // The tmux program, or empty when the machine has none (./run deps installs it).
  static std::string Program();

  // Keys as tmux send-keys names them ("C-c", "Enter", ...).
  void Type(const std::string& keys) const;
  // What the pane shows with its scrolled-off lines; a wrapped line comes as one.
  std::string Screen() const;
  // The pane as drawn, one row per screen line.
  std::string Rows() const;
  // Waits until the screen shows a match of the regular expression `pattern`: its first group
  // (or the whole match); nothing after a bound only a hang reaches.
  std::optional<std::string> WaitFor(const std::string& pattern) const;

 private:
  // Runs tmux with `arguments` (already quoted for the shell); its output and its status.
  std::string Tmux(const std::string& arguments, int* status = nullptr) const;

  std::string program_;
  std::string socket_;
};

}  // namespace test_support
