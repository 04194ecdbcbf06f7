#pragma once
// Conversion of a bound value to the one kind its declared type travels as, shared by the
// drivers so that both accept and refuse the same bindings:
//   string types -> Text; integer types -> Integer (range-checked); Float -> Real;
//   Currency/Bcd -> Integer, Real or decimal Text; Date -> Date; Time, DateTime -> Timestamp
//   (Time keeps only the time of day); Boolean -> Boolean; Blob -> Blob; null stays null.
#include <string>
#include <string_view>

#include "platform/dac/data_type.h"
#include "platform/dac/value.h"

namespace dac {

// Raises rtl::EDatabaseError naming the parameter when the value does not fit the type.
Value CoerceForBind(std::string_view param_name, DataType type, const Value& value);

// Shortest text that reads back as the same double ("0.1", "1e+300").
std::string RealText(double v);

}  // namespace dac
