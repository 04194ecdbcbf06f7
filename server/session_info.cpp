#include <algorithm>

#include "platform/rtl/strings.h"
#include "server/liquidation_api.h"

namespace server {

bool SessionInfo::MaySee(rtl::SmallInt company) const noexcept {
  return std::find(companies.begin(), companies.end(), company) != companies.end();
}

bool SessionInfo::IsUser(rtl::StringView code) const {
  return rtl::AnsiSameText(rtl::TrimRight(code), rtl::TrimRight(user));
}

}  // namespace server
