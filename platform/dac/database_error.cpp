/*
 * Converts a UTF-8 message to the exception's string type and throws it.
 */
#include "platform/dac/database_error.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace dac {

void ThrowDatabaseError(std::string_view message) { throw rtl::EDatabaseError(rtl::FromUtf8(message)); }

}  // namespace dac
