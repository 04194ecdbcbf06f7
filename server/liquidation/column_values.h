#pragma once
// Reading the numbers and texts of result columns whatever kind the driver gave them: SQLite
// keeps a NUMERIC that happens to be whole as an integer, PostgreSQL gives sums as 64-bit.
#include <cstdint>

#include "platform/dac/value.h"
#include "platform/rtl/types.h"

namespace server::liquidation {

// A number of any numeric kind; 0 for null. Raises rtl::EDatabaseError for another kind.
double NumberOf(const dac::Value& value);
// A whole number of any numeric kind (a real is rounded); 0 for null.
std::int64_t IntegerOf(const dac::Value& value);
// The text of a text column; empty for null.
rtl::String TextOf(const dac::Value& value);

}  // namespace server::liquidation
