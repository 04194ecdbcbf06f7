#pragma once
// Inside activation only: the in-process server libraries, found by the ProgID's first part,
// loaded once and kept for the life of the process (their objects and threads may outlive any
// one connection).
#include <memory>
#include <string>

#include "platform/datasnap/app_server.h"
#include "platform/rtl/types.h"

namespace datasnap {

// Asks lib<first part of progId>.so in `folder` for an object. Returns nullptr when there is
// no such library or it does not serve the class. A ProgID whose first part is not a plain
// name (letters, digits, '_') never names a file. Raises EOleException when the library exists
// but cannot be loaded, lacks ZCreateServerObject or fails to make the object.
std::unique_ptr<IAppServer> CreateFromServerLibrary(const std::string& folder, rtl::StringView progId,
                                                    rtl::StringView classId);

}  // namespace datasnap
