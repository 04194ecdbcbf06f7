#pragma once
// A program of the installation run to its end from a benchmark, its output kept in files so
// that it never waits on a pipe and a failure can say what the program said.
#include <filesystem>
#include <string>
#include <vector>

namespace bench_support {

struct ProgramEnd {
  int status = -1;        // exit status, 128 + signal when a signal ended it
  long peak_rss_kib = 0;  // the program's peak resident memory
  std::string errors;     // what it wrote on stderr
};

// Runs `program` with `arguments`, stdout and stderr into files of `folder`, and waits for it.
// Raises std::runtime_error when it cannot be started.
ProgramEnd RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder);

// The peak resident memory of a live process so far (VmHWM), in KiB; 0 when it cannot be read.
long PeakRssKiB(int pid);

}  // namespace bench_support
