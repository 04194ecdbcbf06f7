#pragma once
// The one error a statement from outside gets when the server will not run it.
#include <string_view>

namespace server {

// Raises rtl::EDatabaseError "Sentencia rechazada: <reason>" (reason in UTF-8).
[[noreturn]] void RefuseStatement(std::string_view reason);

}  // namespace server
