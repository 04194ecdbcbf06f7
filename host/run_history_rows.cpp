#include "host/run_history_rows.h"

#include "platform/rtl/datetime_format.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"

namespace host {
namespace {

constexpr char16_t kProvider[] = u"DtsPBpHiliq";
constexpr char16_t kColumns[] =
    u"SELECT RMT_EJEC, COD_EMPR, RMT_IPRO, COD_USUA, FEC_PROC, FEC_INIC, FEC_FINA, PER_EVAL, HOR_INIC, "
    u"HOR_FINA, HOR_VIVO, EST_EJEC, NUM_LIST, NUM_PROC, NUM_LIQU, NUM_ERRO, PUN_LIQU, USU_DETE, RMT_CONT "
    u"FROM BP_HILIQ ";

// A run still shown under way that gave no sign of life for this long lost its process (the
// server's own rule for taking its claim over).
constexpr double kSilentSeconds = 60;

std::string StateOf(const std::string& code, rtl::TDateTime alive, rtl::TDateTime now) {
  if (code == "P") return (now - alive) * 86400.0 > kSilentSeconds ? "abandonada" : "en curso";
  if (code == "T") return "terminada";
  if (code == "E") return "con errores";
  if (code == "D") return "detenida";
  return "abandonada";
}

std::vector<RunRow> RowsOf(const data::DataPacket& packet, rtl::TDateTime now) {
  const auto& f = packet.fieldDefs;
  const int id = f.IndexOf(u"RMT_EJEC"), company = f.IndexOf(u"COD_EMPR"), session = f.IndexOf(u"RMT_IPRO"),
            user = f.IndexOf(u"COD_USUA"), process = f.IndexOf(u"FEC_PROC"), start = f.IndexOf(u"FEC_INIC"),
            end = f.IndexOf(u"FEC_FINA"), period = f.IndexOf(u"PER_EVAL"), started = f.IndexOf(u"HOR_INIC"),
            ended = f.IndexOf(u"HOR_FINA"), alive = f.IndexOf(u"HOR_VIVO"), state = f.IndexOf(u"EST_EJEC"),
            listed = f.IndexOf(u"NUM_LIST"), processed = f.IndexOf(u"NUM_PROC"),
            liquidated = f.IndexOf(u"NUM_LIQU"), errors = f.IndexOf(u"NUM_ERRO"),
            points = f.IndexOf(u"PUN_LIQU"), stopper = f.IndexOf(u"USU_DETE"),
            continues = f.IndexOf(u"RMT_CONT");
  std::vector<RunRow> rows;
  for (const auto& buffer : packet.rows) {
    const auto& v = buffer.values;
    RunRow row;
    row.id = v[id].AsInteger();
    row.company = v[company].AsInteger();
    row.session = v[session].AsInteger();
    row.user = rtl::ToUtf8(rtl::TrimRight(v[user].AsString()));
    row.process_date = v[process].AsDateTime();
    row.period_start = v[start].AsDateTime();
    row.period_end = v[end].AsDateTime();
    if (!v[period].IsNull()) row.evaluation_period = v[period].AsInteger();
    row.started = v[started].AsDateTime();
    if (!v[ended].IsNull()) row.ended = v[ended].AsDateTime();
    row.state = StateOf(rtl::ToUtf8(rtl::Trim(v[state].AsString())), v[alive].AsDateTime(), now);
    row.listed = v[listed].AsInteger();
    row.processed = v[processed].AsInteger();
    row.liquidated = v[liquidated].AsInteger();
    row.errors = v[errors].AsInteger();
    row.points = v[points].AsDouble();
    if (!v[stopper].IsNull()) row.stopped_by = rtl::ToUtf8(rtl::TrimRight(v[stopper].AsString()));
    if (!v[continues].IsNull()) row.continues = v[continues].AsInteger();
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<RunRow> Query(ServerReader& server, rtl::StringView where, const data::TParams& params,
                          int last) {
  const auto now = server.ServerTime();
  auto rows = RowsOf(server.Read(kProvider, rtl::String(kColumns) + rtl::String(where), params), now);
  if (last >= 0 && rows.size() > static_cast<std::size_t>(last)) rows.resize(static_cast<std::size_t>(last));
  return rows;
}

std::string Day(rtl::TDateTime value) { return rtl::ToUtf8(rtl::FormatDateTime(u"yyyy-mm-dd", value)); }
std::string Moment(rtl::TDateTime value) {
  return rtl::ToUtf8(rtl::FormatDateTime(u"yyyy-mm-dd hh:nn:ss", value));
}
Cell Number(long long value) { return {std::to_string(value), true}; }

}  // namespace

TextTable RunsTable(const std::vector<RunRow>& runs) {
  TextTable table;
  table.columns = {"liquidacion", "empresa",    "sesion",  "usuario", "fecha_proceso", "periodo_inicio",
                   "periodo_fin", "evaluacion", "inicio",  "fin",     "estado",        "listados",
                   "procesados",  "liquidados", "errores", "puntos",  "detenida_por",  "continua"};
  for (const auto& run : runs) {
    table.rows.push_back({Number(run.id),
                          Number(run.company),
                          Number(run.session),
                          {run.user},
                          {Day(run.process_date)},
                          {Day(run.period_start)},
                          {Day(run.period_end)},
                          run.evaluation_period ? Number(*run.evaluation_period + 1) : Cell{"", false, true},
                          {Moment(run.started)},
                          run.ended ? Cell{Moment(*run.ended)} : Cell{"", false, true},
                          {run.state},
                          Number(run.listed),
                          Number(run.processed),
                          Number(run.liquidated),
                          Number(run.errors),
                          {Decimal(run.points, 2, false), true},
                          run.stopped_by.empty() ? Cell{"", false, true} : Cell{run.stopped_by},
                          run.continues ? Number(*run.continues) : Cell{"", false, true}});
  }
  return table;
}

std::vector<RunRow> LastRuns(ServerReader& server, int company, int last) {
  data::TParams params;
  params.CreateParam(data::ftSmallint, u"P_COD_EMPR", data::ptInput)
      .SetAsSmallInt(static_cast<rtl::SmallInt>(company));
  return Query(server, u"WHERE COD_EMPR = :P_COD_EMPR ORDER BY RMT_EJEC DESC", params, last);
}

std::optional<RunRow> RunNumber(ServerReader& server, int id) {
  data::TParams params;
  params.CreateParam(data::ftInteger, u"P_RMT_EJEC", data::ptInput).SetAsInteger(id);
  auto rows = Query(server, u"WHERE RMT_EJEC = :P_RMT_EJEC", params, 1);
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

std::optional<RunRow> LastRunOfSession(ServerReader& server, int company, int session) {
  data::TParams params;
  params.CreateParam(data::ftSmallint, u"P_COD_EMPR", data::ptInput)
      .SetAsSmallInt(static_cast<rtl::SmallInt>(company));
  params.CreateParam(data::ftInteger, u"P_RMT_IPRO", data::ptInput).SetAsInteger(session);
  auto rows = Query(server, u"WHERE COD_EMPR = :P_COD_EMPR AND RMT_IPRO = :P_RMT_IPRO ORDER BY RMT_EJEC DESC",
                    params, 1);
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

}  // namespace host
