/*
 * Raises the data layer's exceptions with finished texts; the field-not-found text is only built
 * here, and its caller raises it.
 */
#include "platform/data/database_error.h"

#include "platform/rtl/exceptions.h"

namespace data {

void DatabaseError(const rtl::String& message, rtl::StringView componentName) {
  if (componentName.empty()) throw rtl::EDatabaseError(message);
  throw rtl::EDatabaseError(rtl::String(componentName) + u": " + message);
}

void ThrowListIndexError(int index) {
  // Decimal digits are ASCII, so widening them char by char is exact.
  const std::string digits = std::to_string(index);
  throw rtl::EListError(u"List index out of bounds (" + rtl::String(digits.begin(), digits.end()) + u")");
}

rtl::String FieldNotFoundMessage(rtl::StringView fieldName) {
  return u"Field '" + rtl::String(fieldName) + u"' not found";
}

}  // namespace data
