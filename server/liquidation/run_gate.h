#pragma once
// A pause before each employee of a run, held by whoever writes to a FIFO: tests use it to catch
// a run at a known point (a fault under way, a stop at a third, a progress display that moves)
// without making the run slow.
//
// Off unless the environment setting INSIGNIAS_RUN_GATE (read once per process) names a FIFO
// that exists when a run starts. Then each employee takes one byte from it before it is
// liquidated; with no byte there, the run first commits what it has done (so its registry row,
// counters and results show the point where it waits), then blocks, with no transaction open,
// until a byte comes. Once every writer has closed the FIFO the gate stays open for the rest of
// the run. Nothing else is read from it, and nothing reaches it over the network.
#include <string>

namespace server::liquidation {

inline constexpr char kRunGateVariable[] = "INSIGNIAS_RUN_GATE";

class RunGate {
 public:
  // The gate of a run that starts now: open (it lets every employee go) unless the setting names
  // an existing FIFO.
  static RunGate ForRun();
  ~RunGate();
  RunGate(RunGate&& other) noexcept;
  RunGate& operator=(RunGate&&) = delete;
  RunGate(const RunGate&) = delete;

  // True when the next employee may go: a byte was there to take, or the gate is open. False
  // when it would have to wait; nothing is taken then.
  bool TryPass() noexcept;
  // Blocks, without using the processor, until a byte comes (it lets the next employee go) or
  // every writer has gone (the gate is open from then on).
  void Wait() noexcept;

 private:
  explicit RunGate(int fd) : fd_(fd) {}
  void OpenForGood() noexcept;

  int fd_ = -1;
  bool passed_ = false;  // Wait took the byte of the next employee
};

}  // namespace server::liquidation
