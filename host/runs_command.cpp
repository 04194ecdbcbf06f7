#include "host/runs_command.h"

#include <stdexcept>

#include "host/command_failure.h"
#include "host/run_history_rows.h"
#include "host/server_session.h"
#include "host/text_table.h"
#include "platform/rtl/datetime_format.h"
#include "platform/rtl/utf.h"

namespace host {
namespace {

std::string Day(rtl::TDateTime value) { return rtl::ToUtf8(rtl::FormatDateTime(u"yyyy-mm-dd", value)); }
std::string Moment(rtl::TDateTime value) {
  return rtl::ToUtf8(rtl::FormatDateTime(u"yyyy-mm-dd hh:nn:ss", value));
}
Cell Number(long long value) { return {std::to_string(value), true}; }

TextTable TableOf(const std::vector<RunRow>& runs) {
  TextTable table;
  table.columns = {"liquidacion", "empresa",  "sesion",   "usuario",    "fecha_proceso", "periodo_inicio",
                   "periodo_fin", "evaluacion", "inicio", "fin",        "estado",        "listados",
                   "procesados",  "liquidados", "errores", "puntos",    "detenida_por"};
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
                          run.stopped_by.empty() ? Cell{"", false, true} : Cell{run.stopped_by}});
  }
  return table;
}

}  // namespace

ExitStatus ListRuns(const Settings& settings, const RunsOptions& options, const std::string& password,
                    std::ostream& out, std::ostream& err) {
  return EndingOnFailure(out, err, [&] {
    ServerSession session(settings, password);
    ServerReader& server = session.reader();
    const auto runs = LastRuns(server, server.company(), options.last);
    const TextTable table = TableOf(runs);
    if (options.format == "csv")
      WriteCsv(table, out);
    else if (options.format == "json")
      WriteJson(table, out);
    else if (runs.empty())
      out << "La empresa " << server.company() << " no tiene liquidaciones registradas.\n";
    else
      WriteAligned(table, out);
    out << std::flush;
    return kSuccess;
  });
}

}  // namespace host
