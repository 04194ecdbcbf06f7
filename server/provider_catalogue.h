#pragma once
// The providers the module reads through (DtsP...), each with the tables it serves. A client's
// command text runs only as one read-only SELECT over those tables; the registry and error-log
// providers run the server's own statement and take only parameters from the client.
#include <span>
#include <string_view>

#include "platform/rtl/types.h"
#include "server/read_only_select.h"

namespace server {

struct ProviderInfo {
  enum class Kind {
    ClientSelect,  // the client's command text, vetted
    Registry,      // GN_RGPRO of the caller's sessions (DtsPGnRgpro)
    ErrorLog,      // GN_DLOGE of the caller's sessions (DtsPGnDloge)
  };
  std::u16string_view name;
  Kind kind;
  std::span<const ReadableTable> tables;
  // The text must bind the company (:P_COD_EMPR or :PSM_COD_EMPR) to one the caller may see.
  bool requires_company;
};

// The provider of that name (compared without regard to case), or nullptr.
const ProviderInfo* FindProvider(rtl::StringView name);
std::span<const ProviderInfo> Providers() noexcept;

}  // namespace server
