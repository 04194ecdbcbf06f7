#pragma once
// Other programs of the installation, started from the host.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace host {

// Runs the program with the arguments and the host's environment plus `extra` (NAME, value),
// waits for it and returns its exit status (128 + signal when a signal ended it). Raises
// std::runtime_error when it cannot be started.
int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::vector<std::pair<std::string, std::string>>& extra = {});

// Replaces the host with the program; returns only when that fails (with the reason).
std::string ReplaceWithProgram(const std::filesystem::path& program,
                               const std::vector<std::string>& arguments);

}  // namespace host
