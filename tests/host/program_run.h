#pragma once
// A program of the installation run as a separate process, its output kept in files (so it
// never blocks on a pipe), with extra environment variables; stopped with SIGTERM and reaped
// when it is still running on destruction.
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host_test {

class ProgramRun {
 public:
  // Starts program with arguments; raises std::runtime_error when it cannot.
  ProgramRun(const std::filesystem::path& program, const std::vector<std::string>& arguments,
             const std::map<std::string, std::string>& environment = {});
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Waits for the end (killing it after `limit`) and returns the exit status, 128 + signal.
  int Wait(std::chrono::seconds limit = std::chrono::seconds(120));
  // Waits until stdout holds a match of pattern; its first group, empty on timeout or end.
  std::optional<std::string> WaitForOutput(const std::string& pattern, std::chrono::seconds limit);
  std::string Output() const;
  // Sends the signal, as a user's kill would.
  void Signal(int signal) const;
  std::string Errors() const;

 private:
  std::filesystem::path folder_;
  int pid_ = -1;
  std::optional<int> status_;
};

// Runs the program to its end: {status, stdout, stderr}.
struct Finished {
  int status;
  std::string out;
  std::string err;
};
Finished RunToEnd(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const std::map<std::string, std::string>& environment = {});

}  // namespace host_test
