#pragma once
// Opens a direct connection by driver identifier.
#include <memory>
#include <string_view>

#include "platform/api.h"
#include "platform/dac/connection.h"
#include "platform/dac/connection_params.h"

namespace dac {

// driver_id "SQLITE" or "PG" (any case). Raises rtl::EDatabaseError for an unknown or
// unavailable driver and for a failed connection; the message never contains the password.
PLATFORM_API std::unique_ptr<Connection> Open(std::string_view driver_id, const ConnectionParams& params);

}  // namespace dac
