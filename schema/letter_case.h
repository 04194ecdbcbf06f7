#pragma once
// User and program codes are compared through the database's UPPER, so that a code stored in
// any letter case is the same code. A PostgreSQL database whose character type is C changes
// only ASCII letters: there "peña" and "PEÑA" are two codes, and a user or a log entry written
// in the other form is not found.
#include <optional>

#include "platform/dac/connection.h"
#include "platform/rtl/types.h"

namespace schema {

// What is wrong with the database's UPPER and how to make a database without the fault, when
// it leaves letters beyond ASCII as they are; nothing when it changes every letter. Only reads.
std::optional<rtl::String> NarrowLetterCase(dac::Connection& connection);

}  // namespace schema
