/*
 * Reads a process's resident memory and open descriptors from /proc, and finds a child process
 * there by name. Both Measure overloads build a /proc path and hand it to Of, which joins the two
 * readings and raises if either fails. ChildProcess scans /proc by itself and answers -1 instead
 * of raising.
 */
#include "footprint.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace soak {
namespace {

// statm counts in pages, total size first and resident second, so 1000 resident pages of 4096
// bytes give 4096000.
std::int64_t ResidentBytes(const std::string& proc) {
  std::ifstream statm(proc + "/statm");
  std::int64_t size = 0, resident = 0;
  if (!(statm >> size >> resident)) throw std::runtime_error("cannot read " + proc + "/statm");
  return resident * sysconf(_SC_PAGESIZE);
}

int OpenDescriptors(const std::string& proc) {
  DIR* dir = opendir((proc + "/fd").c_str());
  if (dir == nullptr) throw std::runtime_error("cannot list " + proc + "/fd");
  // Listing our own table shows the listing's descriptor too.
  const std::string listing = std::to_string(dirfd(dir));
  // The test is on the path's text: given its own pid as a number, a process also counts the
  // descriptor of this listing.
  const bool self = proc == "/proc/self";
  int count = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || (self && name == listing)) continue;
    ++count;
  }
  closedir(dir);
  return count;
}

Footprint Of(const std::string& proc) { return {ResidentBytes(proc), OpenDescriptors(proc)}; }

}  // namespace

Footprint Measure() { return Of("/proc/self"); }

Footprint Measure(int pid) { return Of("/proc/" + std::to_string(pid)); }

int ChildProcess(std::string_view name) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return -1;
  const int self = getpid();
  name = name.substr(0, 15);  // the kernel keeps no more of it
  int found = -1;
  while (const dirent* entry = readdir(proc)) {
    const int pid = std::atoi(entry->d_name);
    // atoi gives 0 for entries that are not processes.
    if (pid <= 0) continue;
    // stat: "pid (comm) state ppid ..."; comm may hold spaces and parentheses, so read after
    // the last ')'.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // A process may end between the listing and this read; it is then skipped.
    if (!std::getline(stat, line)) continue;
    const auto open = line.find('('), close = line.rfind(')');
    // In "42 (sleep) S 7" the last ')' is at 9, the state at 11 and the parent from 13, so the
    // line must reach past close + 4.
    if (open == std::string::npos || close == std::string::npos || close + 4 >= line.size()) continue;
    const char state = line[close + 2];
    const int parent = std::atoi(line.c_str() + close + 4);
    // A child that has exited but is not yet reaped still has an entry, with state Z, and does not
    // count as live.
    if (parent == self && state != 'Z' && line.compare(open + 1, close - open - 1, name) == 0) {
      found = pid;
      break;
    }
  }
  closedir(proc);
  return found;
}

}  // namespace soak
