#pragma once
// The runs of the liquidation as the server keeps them (BP_HILIQ), read through its provider
// with the user's rights, and their states in words.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/server_reader.h"
#include "host/text_table.h"
#include "platform/rtl/types.h"

namespace host {

struct RunRow {
  int id = 0;
  int company = 0;
  int session = 0;
  std::string user;
  rtl::TDateTime process_date = 0;
  rtl::TDateTime period_start = 0;
  rtl::TDateTime period_end = 0;
  std::optional<int> evaluation_period;  // position from 0; none without evaluation
  rtl::TDateTime started = 0;
  std::optional<rtl::TDateTime> ended;
  std::string state;  // "en curso", "terminada", "con errores", "detenida", "abandonada"
  int listed = 0;
  int processed = 0;
  int liquidated = 0;
  int errors = 0;
  double points = 0;
  std::string stopped_by;  // empty unless a user stopped it
  // The stopped run it continues: it liquidated only the employees left, and counts only them.
  std::optional<int> continues;
};

// The last `last` runs of the company, newest first. Raises the server's error.
std::vector<RunRow> LastRuns(ServerReader& server, int company, int last);
// The run with that number among the user's companies, or none.
std::optional<RunRow> RunNumber(ServerReader& server, int id);
// The runs as `insignias runs` and the page list them: one row each, machine-readable values.
TextTable RunsTable(const std::vector<RunRow>& runs);

// The newest run of the company and session, or none.
std::optional<RunRow> LastRunOfSession(ServerReader& server, int company, int session);

}  // namespace host
