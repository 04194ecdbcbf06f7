#include "host/password.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace host {
namespace {

// The terminal, opened for the prompt, with its echo off while it lives.
class SilentTerminal {
 public:
  // /dev/tty reaches the user even when standard input or output is redirected.
  SilentTerminal() : fd_(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    if (tcgetattr(fd_, &saved_) == 0) {
      termios quiet = saved_;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      // The old settings are put back only if this change succeeded.
      restore_ = tcsetattr(fd_, TCSANOW, &quiet) == 0;
    }
  }
  ~SilentTerminal() {
    if (restore_) tcsetattr(fd_, TCSANOW, &saved_);
    if (fd_ >= 0) close(fd_);
  }
  SilentTerminal(const SilentTerminal&) = delete;
  SilentTerminal& operator=(const SilentTerminal&) = delete;

  bool usable() const { return fd_ >= 0; }
  void write_text(std::string_view text) const {
    if (::write(fd_, text.data(), text.size()) < 0) return;
  }
  std::string read_line() const {
    std::string line;
    char c = 0;
    while (::read(fd_, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
  }

 private:
  int fd_;
  termios saved_{};
  bool restore_ = false;
};

// Lets a file with Windows line ends work: "abc\r" becomes "abc". Spaces are kept as part of the
// password.
void DropLineEnd(std::string& line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
}

}  // namespace

std::string ReadPassword(const std::string& password_file) {
  if (!password_file.empty()) {
    std::ifstream in(password_file);
    std::string line;
    if (!in || !std::getline(in, line))
      throw std::runtime_error(
          "no se puede leer la contraseña de " + password_file +
          ": indique con --password-file un archivo legible cuya primera línea sea la contraseña");
    DropLineEnd(line);
    return line;
  }
  if (const char* value = std::getenv("INSIGNIAS_PASSWORD"); value != nullptr) return value;
  SilentTerminal terminal;
  if (!terminal.usable())
    throw std::runtime_error("falta la contraseña: use INSIGNIAS_PASSWORD o --password-file");
  terminal.write_text("Contraseña: ");
  std::string line = terminal.read_line();
  terminal.write_text("\n");
  DropLineEnd(line);
  return line;
}

}  // namespace host
