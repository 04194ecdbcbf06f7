#include "host/demo_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <regex>
#include <stdexcept>
#include <system_error>

#include "host/child_program.h"
#include "host/local_time.h"
#include "host/program_paths.h"

namespace host {
namespace {

namespace fs = std::filesystem;

std::string RandomPassword() {
  std::ifstream random("/dev/urandom", std::ios::binary);
  unsigned char bytes[18];
  if (!random.read(reinterpret_cast<char*>(bytes), sizeof bytes))
    throw std::runtime_error("no se pueden leer bytes aleatorios de /dev/urandom");
  // 57 characters, without the easily confused l, I, O, 0 and 1. The `- 1` keeps the terminating
  // zero out of the choice: byte 60 gives 60 % 57 = 3, the letter d.
  static constexpr char kAlphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string password;
  for (unsigned char byte : bytes) password.push_back(kAlphabet[byte % (sizeof kAlphabet - 1)]);
  return password;
}

// Written only by its owner, readable only by its owner.
void WritePrivateFile(const fs::path& path, const std::string& text) {
  const auto refused = [&path](int error) {
    return std::runtime_error(
        "no se puede escribir " + path.string() +
        ": compruebe que la carpeta de datos de la demostración existe, que tiene permiso de "
        "escritura y que hay espacio en el disco (" +
        std::strerror(error) + ")");
  };
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw refused(errno);
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const int error = errno;
  close(fd);
  if (!written) throw refused(error != 0 ? error : ENOSPC);  // a short write sets no error
}

// Gives an empty string when the file cannot be read; the "\n" written after the date is not part
// of the result.
std::string FirstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Removes what a failed creation wrote, unless it is disarmed.
class Cleanup {
 public:
  explicit Cleanup(std::vector<fs::path> paths) : paths_(std::move(paths)) {}
  ~Cleanup() {
    // The error_code form of remove does not throw, which matters in a destructor that may run
    // while an exception is unwinding. A file that was never written is no error.
    std::error_code ignored;
    if (armed_)
      for (const auto& path : paths_) fs::remove(path, ignored);
  }
  Cleanup(const Cleanup&) = delete;
  Cleanup& operator=(const Cleanup&) = delete;
  void disarm() { armed_ = false; }

 private:
  std::vector<fs::path> paths_;
  bool armed_ = true;
};

}  // namespace

DemoDatabase PrepareDemoDatabase(const fs::path& folder) {
  DemoDatabase demo{folder / "demo.sqlite3", folder / "demo.password", {}};
  const fs::path date_file = folder / "demo.date";
  std::error_code error;
  if (fs::exists(demo.database, error) && fs::exists(demo.password_file, error) &&
      fs::exists(date_file, error)) {
    // The demo database is the host's own: one made by an earlier version is brought up to date.
    const int status = RunProgram(FindShippedFile("insignias-server"),
                                  {"--upgrade", "--database", demo.database.string()}, {});
    if (status != 0)
      throw std::runtime_error("insignias-server --upgrade de " + demo.database.string() +
                               " terminó con estado " + std::to_string(status));
    demo.date = FirstLine(date_file);
    return demo;
  }
  fs::create_directories(folder, error);
  if (error)
    throw std::runtime_error("no se puede crear la carpeta " + folder.string() + ": " + error.message());
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);

  Cleanup cleanup({demo.database, demo.password_file, date_file});
  fs::remove(demo.database, error);
  const std::string password = RandomPassword();
  WritePrivateFile(demo.password_file, password + "\n");
  std::cout << "Creando la base de demostración " << demo.database.string() << " (" << kDemoEmployees
            << " empleados)...\n"
            << std::flush;
  const int status =
      RunProgram(FindShippedFile("insignias-server"),
                 {"--init-demo", std::to_string(kDemoEmployees), "--database", demo.database.string()},
                 {{"INSIGNIAS_PASSWORD", password}});
  if (status != 0)
    throw std::runtime_error("insignias-server --init-demo terminó con estado " + std::to_string(status));
  demo.date = LocalTimeText("%d/%m/%Y");
  WritePrivateFile(date_file, demo.date + "\n");
  cleanup.disarm();
  return demo;
}

bool EndedAsTheDemoIntends(const fs::path& text_report) {
  std::ifstream in(text_report);
  const std::regex error_line(R"(^(\d+):  )");
  int errors = 0;
  for (std::string line; std::getline(in, line);) {
    std::smatch found;
    if (!std::regex_search(line, found, error_line)) continue;
    const int code = std::stoi(found[1]);
    if (std::find(std::begin(kDemoFaultyEmployees), std::end(kDemoFaultyEmployees), code) ==
        std::end(kDemoFaultyEmployees))
      return false;
    ++errors;
  }
  return errors > 0;
}

// Protocol, database, user, company and password file are replaced whatever `given` holds. Its
// date and output folder win when not empty, and the remaining settings pass through unchanged.
Settings DemoSettings(const DemoDatabase& demo, const Settings& given, const fs::path& folder) {
  Settings s = given;
  s.protocol = "LOCAL";
  s.database = demo.database.string();
  s.user = "demo";
  s.company = "1";
  s.password_file = demo.password_file.string();
  if (s.date.empty()) s.date = demo.date;
  if (s.output.empty()) s.output = (folder / "informes").string();
  return s;
}

}  // namespace host
