#pragma once
// What a process holds at one moment, read from /proc: resident memory and open file
// descriptors. For the soak's leak bounds.
#include <cstdint>
#include <string_view>

namespace soak {

struct Footprint {
  std::int64_t rssBytes = 0;
  int fds = 0;
};

// Of the calling process; the descriptor used to list /proc/self/fd is not counted.
Footprint Measure();
// Of another process; raises std::runtime_error when /proc cannot show it.
Footprint Measure(int pid);

// The pid of a live child of this process whose command name (/proc/PID/comm, at most 15
// characters) is `name`; -1 when there is none.
int ChildProcess(std::string_view name);

}  // namespace soak
