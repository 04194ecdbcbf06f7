/*
 * Converts database values to numbers and texts by their actual kind, with null read as 0 or
 * empty. IntegerOf falls back on NumberOf for whatever is not already an integer, so both raise
 * the same error for other kinds.
 */
#include "server/liquidation/column_values.h"

#include <cmath>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace server::liquidation {

double NumberOf(const dac::Value& value) {
  switch (value.kind()) {
    case dac::Value::Kind::Null:
      return 0;
    case dac::Value::Kind::Integer:
      return static_cast<double>(value.as_integer());
    case dac::Value::Kind::Real:
      return value.as_real();
    case dac::Value::Kind::Boolean:
      return value.as_boolean() ? 1 : 0;
    default:
      throw rtl::EDatabaseError(u"Se esperaba un número y la base de datos dio " +
                                rtl::FromUtf8(value.debug_string()));
  }
}

std::int64_t IntegerOf(const dac::Value& value) {
  // Integers skip the detour through double, which cannot hold every whole number beyond 2^53.
  // Reals round half away from zero: 2.5 gives 3.
  if (value.kind() == dac::Value::Kind::Integer) return value.as_integer();
  return std::llround(NumberOf(value));
}

rtl::String TextOf(const dac::Value& value) {
  if (value.is_null()) return {};
  if (value.kind() == dac::Value::Kind::Text) return rtl::FromUtf8(value.as_text());
  throw rtl::EDatabaseError(u"Se esperaba un texto y la base de datos dio " +
                            rtl::FromUtf8(value.debug_string()));
}

}  // namespace server::liquidation
