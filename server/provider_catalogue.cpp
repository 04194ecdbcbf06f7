#include "server/provider_catalogue.h"

#include "platform/rtl/strings.h"

namespace server {
namespace {

constexpr ReadableTable kQbeTables[] = {{"BP_ASINS", true}, {"BI_EMPLE", true}};
constexpr ReadableTable kAreaObjectiveTables[] = {{"BP_OBARI", true}};
constexpr ReadableTable kGoalTables[] = {{"ED_FOMEI", true}, {"ED_DFOME", true}, {"BP_OBARI", true}};
constexpr ReadableTable kEvaluationTables[] = {{"ED_EVALU", true}};
constexpr ReadableTable kRegistryTables[] = {{"GN_RGPRO", true}};
constexpr ReadableTable kErrorLogTables[] = {{"GN_DLOGE", true}};
// The runs and their results, for the hosts' history and results.
constexpr ReadableTable kRunTables[] = {{"BP_HILIQ", true}};
constexpr ReadableTable kResultTables[] = {{"BP_LIQIN", true}, {"BI_EMPLE", true}};
// The geographic lookups, and what the lookup dialog lists (employees, insignias, companies).
constexpr ReadableTable kLookupTables[] = {
    {"GN_PAISE", false}, {"GN_DIVIP", false}, {"BI_EMPLE", true}, {"BP_INSIG", true}, {"GN_EMPRE", true}};

using Kind = ProviderInfo::Kind;

constexpr ProviderInfo kProviders[] = {
    {u"DtsPQbe", Kind::ClientSelect, kQbeTables, true},
    {u"DtsPBpObari", Kind::ClientSelect, kAreaObjectiveTables, true},
    {u"DtsPEdDfome", Kind::ClientSelect, kGoalTables, true},
    {u"DtsPEdEvalu", Kind::ClientSelect, kEvaluationTables, true},
    {u"DtsPGnRgpro", Kind::Registry, kRegistryTables, true},
    {u"DtsPGnDloge", Kind::ErrorLog, kErrorLogTables, true},
    {u"DtsPTemporal", Kind::ClientSelect, kLookupTables, false},
    {u"DtsPBpHiliq", Kind::ClientSelect, kRunTables, false},
    {u"DtsPBpLiqin", Kind::ClientSelect, kResultTables, true},
};

}  // namespace

// The pointer leads into static storage and stays valid for the whole run.
const ProviderInfo* FindProvider(rtl::StringView name) {
  for (const auto& provider : kProviders)
    if (rtl::SameText(provider.name, name)) return &provider;
  return nullptr;
}

std::span<const ProviderInfo> Providers() noexcept { return kProviders; }

}  // namespace server
