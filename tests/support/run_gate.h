#pragma once
// The test's side of the liquidation's gate (server/liquidation/run_gate.h): while a RunGate
// lives, every run that starts in this process or in a program it starts (they inherit the
// setting) waits before each employee until the test lets it go.
//
//   test_support::RunGate gate;        // runs that start now wait before their first employee
//   ... start the run ...
//   gate.Let(total / 3);               // a third goes; the run commits and waits at the next
//   ... wait for the state (the registry row or the gauge at total / 3), act on it ...
//   gate.Open();                       // the rest goes without waiting
//
// The setting is exported when the test program starts, so that the run reads it whenever it
// first looks. One gate at a time per process.
#include <filesystem>

namespace test_support {

class RunGate {
 public:
  RunGate();
  // Opens the gate (a held run goes on) and removes it.
  ~RunGate();
  RunGate(const RunGate&) = delete;
  RunGate& operator=(const RunGate&) = delete;

  // Lets `employees` more employees go, over all runs that wait on the gate.
  void Let(int employees);
  // From now on nothing waits: held runs go on to their end.
  void Open();

  // The FIFO this process's runs and its programs' runs look for.
  static std::filesystem::path Path();

 private:
  int fd_ = -1;
};

// Opens the gate as it goes: declared after the run the test waits for, it lets that run end
// before the wait, whichever check ends the test first.
struct OpenGateOnExit {
  RunGate& gate;
  ~OpenGateOnExit() { gate.Open(); }
};

}  // namespace test_support
