#pragma once
// Values the host suites pass to the programs: today's date as the form takes it.
#include <string>

#include "host/local_time.h"

namespace host_test {

// Today as DD/MM/YYYY, as the demo keeps its date.
inline std::string Today() { return host::LocalTimeText("%d/%m/%Y"); }

}  // namespace host_test
