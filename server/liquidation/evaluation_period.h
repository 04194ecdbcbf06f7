#pragma once
// The evaluation period a run with the evaluation option applies.
#include <optional>

#include "platform/dac/connection.h"
#include "platform/rtl/types.h"

namespace server::liquidation {

// PER_IODO of the period at `position` (from 0) among the periods of the goal and year, in the
// order the process form lists them; none when there is no such position.
std::optional<rtl::Integer> PeriodAtPosition(dac::Connection& db, rtl::SmallInt company, rtl::Integer year,
                                             rtl::Integer goal, rtl::Integer position);

}  // namespace server::liquidation
