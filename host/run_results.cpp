#include "host/run_results.h"

#include "host/run_history_rows.h"
#include "platform/rtl/datetime_format.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"

namespace host {
namespace {

constexpr char16_t kProvider[] = u"DtsPBpLiqin";
constexpr char16_t kResults[] =
    u"SELECT L.COD_EMPL, E.NOM_EMPL, E.APE_EMPL, L.FEC_INIC, L.FEC_FINA, L.NUM_INSI, L.PUN_TOTA, L.PUN_EVAL, "
    u"L.PUN_LIQU FROM BP_LIQIN L, BI_EMPLE E WHERE L.COD_EMPR = E.COD_EMPR AND L.COD_EMPL = E.COD_EMPL AND "
    u"L.COD_EMPR = :P_COD_EMPR AND L.RMT_EJEC = :P_RMT_EJEC ORDER BY L.COD_EMPL";

std::string Day(rtl::TDateTime value) { return rtl::ToUtf8(rtl::FormatDateTime(u"yyyy-mm-dd", value)); }

TextTable ResultsOf(const data::DataPacket& packet, bool comma) {
  TextTable table;
  table.columns = {"codigo",    "nombre", "periodo_inicio", "periodo_fin",
                   "insignias", "puntos", "evaluacion",     "puntos_liquidados"};
  const auto& f = packet.fieldDefs;
  const int code = f.IndexOf(u"COD_EMPL"), names = f.IndexOf(u"NOM_EMPL"), surnames = f.IndexOf(u"APE_EMPL"),
            start = f.IndexOf(u"FEC_INIC"), end = f.IndexOf(u"FEC_FINA"), awards = f.IndexOf(u"NUM_INSI"),
            points = f.IndexOf(u"PUN_TOTA"), score = f.IndexOf(u"PUN_EVAL"),
            liquidated = f.IndexOf(u"PUN_LIQU");
  for (const auto& buffer : packet.rows) {
    const auto& v = buffer.values;
    std::string name = rtl::ToUtf8(rtl::Trim(v[names].AsString()));
    if (!v[surnames].IsNull()) {
      const auto more = rtl::ToUtf8(rtl::Trim(v[surnames].AsString()));
      if (!more.empty()) name += " " + more;
    }
    table.rows.push_back(
        {{Decimal(v[code].AsDouble(), 0, comma), true},
         {name},
         {Day(v[start].AsDateTime())},
         {Day(v[end].AsDateTime())},
         {std::to_string(v[awards].AsInteger()), true},
         {std::to_string(v[points].AsInteger()), true},
         v[score].IsNull() ? Cell{"", false, true} : Cell{Decimal(v[score].AsDouble(), 2, comma), true},
         {Decimal(v[liquidated].AsDouble(), 2, comma), true}});
  }
  return table;
}

}  // namespace

std::optional<TextTable> RunResults(ServerReader& server, int id, bool comma, std::string& refusal) {
  const auto run = RunNumber(server, id);
  if (!run) {
    refusal = "no existe la liquidación " + std::to_string(id) + " en las empresas del usuario " +
              server.user() + "; vea los números con insignias runs";
    return std::nullopt;
  }
  if (!rtl::AnsiSameText(rtl::FromUtf8(run->user), rtl::FromUtf8(server.user()))) {
    refusal = "la liquidación " + std::to_string(id) + " es del usuario " + run->user +
              "; solo ese usuario puede tomar sus resultados";
    return std::nullopt;
  }
  data::TParams params;
  params.CreateParam(data::ftSmallint, u"P_COD_EMPR", data::ptInput)
      .SetAsSmallInt(static_cast<rtl::SmallInt>(run->company));
  params.CreateParam(data::ftInteger, u"P_RMT_EJEC", data::ptInput).SetAsInteger(run->id);
  return ResultsOf(server.Read(kProvider, kResults, params), comma);
}

}  // namespace host
