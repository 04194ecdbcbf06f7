#pragma once
// Where the program finds what ships with it (the module, insignias-server) and where it keeps
// the user's data.
#include <filesystem>
#include <string_view>

namespace host {

// The folder of the running program.
std::filesystem::path ProgramFolder();

// `name` beside the program when it is there (a build tree), else in ../lib/insignias, where an
// installation puts libraries; the first of the two when neither holds it.
std::filesystem::path FindShippedFile(std::string_view name);

// $XDG_DATA_HOME/insignias when XDG_DATA_HOME is absolute, else ~/.local/share/insignias.
std::filesystem::path UserDataFolder();

}  // namespace host
