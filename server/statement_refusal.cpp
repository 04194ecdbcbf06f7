/*
 * Puts the common prefix before the reason and throws, so code after a call never runs.
 */
#include "server/statement_refusal.h"

#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace server {

void RefuseStatement(std::string_view reason) {
  throw rtl::EDatabaseError(u"Sentencia rechazada: " + rtl::FromUtf8(std::string(reason)));
}

}  // namespace server
