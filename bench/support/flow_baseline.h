#pragma once
// The database work of one run's flow, done directly in this process: the form's employee query
// as often as the flow runs it (the list before the run, its reload after it, the run's own
// read) and one set-based script that writes what a run writes (its BP_HILIQ row, the BP_LIQIN
// rows naming it, the error entries and the log header), in one transaction.
#include "bench/support/demo_company.h"
#include "platform/dac/connection.h"

namespace bench_support {

inline constexpr int kEmployeeListReads = 3;

void RunFlowBaseline(dac::Connection& db);

// Runs `insignias run` once and the baseline once, and compares what each wrote, EXCEPT both
// ways, and that each one's results name its own BP_HILIQ row. Raises std::runtime_error naming
// the table whose rows differ.
void CheckBaselineWritesWhatARunWrites(const DemoCompany& company);

}  // namespace bench_support
