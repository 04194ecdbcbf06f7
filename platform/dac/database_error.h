#pragma once
// Raising rtl::EDatabaseError from the UTF-8 messages the client libraries give.
#include <string_view>

namespace dac {

[[noreturn]] void ThrowDatabaseError(std::string_view message);

}  // namespace dac
