#pragma once
// Late-bound calls as module code writes them: Invoke(server, u"ProgramLogin", {&login, &out, &err}).
#include <initializer_list>

#include "platform/api.h"
#include "platform/datasnap/app_server.h"

namespace datasnap {

// Calls `method` with the variables pointed to, by reference: each variable holds what the
// method left in it when the call returns; when the call raises, the variables are unchanged.
// A null pointer raises EArgumentException before anything is sent.
PLATFORM_API ole::Variant Invoke(IAppServer& server, rtl::StringView method,
                                 std::initializer_list<ole::Variant*> args = {});

}  // namespace datasnap
