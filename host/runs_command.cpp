#include "host/runs_command.h"

#include <stdexcept>

#include "host/command_failure.h"
#include "host/run_history_rows.h"
#include "host/server_session.h"
#include "host/text_table.h"

namespace host {

ExitStatus ListRuns(const Settings& settings, const RunsOptions& options, const std::string& password,
                    std::ostream& out, std::ostream& err) {
  return EndingOnFailure(out, err, [&] {
    ServerSession session(settings, password);
    ServerReader& server = session.reader();
    const auto runs = LastRuns(server, server.company(), options.last);
    const TextTable table = RunsTable(runs);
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
