#pragma once
// Connection settings by name, matched without regard to case: Database, Server, Port,
// User_Name, Password and the driver's own (see each driver). Passwords given here are never
// logged nor put into an error message.
#include <map>
#include <string>
#include <string_view>

#include "platform/api.h"
#include "platform/dac/name_compare.h"

namespace dac {

using ConnectionParams = std::map<std::string, std::string, NameLess>;

// The value of a setting, or `fallback` when it is absent.
PLATFORM_API std::string ParamOr(const ConnectionParams& params, std::string_view name,
                                 std::string_view fallback = {});
// A whole-number setting; raises rtl::EDatabaseError naming the setting when it is not one.
PLATFORM_API long long IntParamOr(const ConnectionParams& params, std::string_view name, long long fallback);
// A yes/no setting (true/false, yes/no, on/off, 1/0); raises like IntParamOr.
PLATFORM_API bool BoolParamOr(const ConnectionParams& params, std::string_view name, bool fallback);

}  // namespace dac
