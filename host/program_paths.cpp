/*
 * Locates the program's own files and the user's data folder from the running executable and the
 * environment, not from the current folder.
 */
#include "host/program_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace host {

namespace fs = std::filesystem;

fs::path ProgramFolder() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) throw std::runtime_error("no se encuentra la carpeta del programa: " + error.message());
  return self.parent_path();
}

fs::path FindShippedFile(std::string_view name) {
  const fs::path folder = ProgramFolder();
  const fs::path beside = folder / name;
  // For a program in /opt/x/bin this is /opt/x/lib/insignias/NAME. If neither place has the file,
  // the path beside the program is returned, so callers must expect it may not exist.
  const fs::path installed = folder.parent_path() / "lib" / "insignias" / name;
  std::error_code ignored;
  if (!fs::exists(beside, ignored) && fs::exists(installed, ignored)) return installed;
  return beside;
}

fs::path UserDataFolder() {
  // A relative or empty XDG_DATA_HOME is ignored, as the XDG specification requires.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && fs::path(xdg).is_absolute())
    return fs::path(xdg) / "insignias";
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    // Without HOME, the user database supplies the home folder.
    const passwd* entry = getpwuid(getuid());
    home = entry != nullptr ? entry->pw_dir : nullptr;
  }
  if (home == nullptr) throw std::runtime_error("no se conoce la carpeta personal del usuario (HOME)");
  return fs::path(home) / ".local" / "share" / "insignias";
}

}  // namespace host
