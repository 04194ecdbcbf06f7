#include "host/report_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "host/local_time.h"

namespace host {
namespace {

namespace fs = std::filesystem;

std::string Unusable(const fs::path& folder, const std::string& why) {
  return "la carpeta del informe de errores " + folder.string() + " no se puede usar: " + why +
         "; indique otra con --output";
}

std::string SafeCompany(const std::string& company) {
  std::string safe;
  for (const char c : company) {
    if (c == ' ' || c == '\t') continue;
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    safe += plain ? c : '_';
  }
  return safe;
}

// Creates the file only when it is not there; errno is left for the caller otherwise.
bool CreateNew(const fs::path& file) {
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  close(fd);
  return true;
}

}  // namespace

fs::path PrepareReportFolder(const std::string& output) {
  const fs::path folder = fs::absolute(output.empty() ? fs::path(".") : fs::path(output));
  std::error_code error;
  if (fs::exists(folder, error) && !fs::is_directory(folder, error))
    throw std::runtime_error(Unusable(folder, "es un archivo, no una carpeta"));
  fs::create_directories(folder, error);
  if (error) throw std::runtime_error(Unusable(folder, "no se pudo crear (" + error.message() + ")"));
  std::string probe = (folder / ".insignias-XXXXXX").string();
  const int fd = mkstemp(probe.data());
  if (fd < 0)
    throw std::runtime_error(
        Unusable(folder, std::string("no se puede escribir en ella (") + std::strerror(errno) + ")"));
  close(fd);
  unlink(probe.c_str());
  return folder;
}

std::vector<fs::path> ClaimReportFiles(const fs::path& folder, const std::string& company,
                                       const std::vector<std::string>& extensions) {
  const std::string base = "errores-" + SafeCompany(company) + "-" + LocalTimeText("%Y%m%d-%H%M%S");
  for (int attempt = 1;; ++attempt) {
    const std::string name = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    std::vector<fs::path> claimed;
    for (const std::string& extension : extensions) {
      const fs::path file = folder / (name + extension);
      if (!CreateNew(file)) break;
      claimed.push_back(file);
    }
    if (claimed.size() == extensions.size()) return claimed;
    const int why = errno;
    for (const fs::path& file : claimed) unlink(file.c_str());
    if (why != EEXIST)
      throw std::runtime_error(
          Unusable(folder, std::string("no se pudo crear el informe (") + std::strerror(why) + ")"));
  }
}

}  // namespace host
