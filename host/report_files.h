#pragma once
// Where a run's error report goes: the folder, checked before the run starts (so a folder that
// cannot be used never turns up after the results are committed), and names that never take
// an earlier report's place.
#include <filesystem>
#include <string>
#include <vector>

namespace host {

// The report folder of `output` (empty: the current folder), made when missing and proved
// writable. Raises std::runtime_error saying why it cannot be used and what to do.
std::filesystem::path PrepareReportFolder(const std::string& output);

// Claims one free name for each extension in `folder`: "errores-<company>-<YYYYMMDD-HHMMSS>"
// with "-2", "-3", ... when a file of that name is there already, created empty so that
// another run cannot take it meanwhile. The company is trimmed and kept to letters, digits,
// '-' and '_'. Raises std::runtime_error when the folder refuses the files.
std::vector<std::filesystem::path> ClaimReportFiles(const std::filesystem::path& folder,
                                                    const std::string& company,
                                                    const std::vector<std::string>& extensions);

}  // namespace host
