#pragma once
// The error log of a run: its GN_LOGPR header, and its entries written through the general
// library's cached error log, one GN_DLOGE row per entry ("<b>code:</b>  message"), keyed by
// the run's company, session (RMT_LOGP), user and program.
#include "framework/SDatabase.h"
#include "library/UGnLibre.h"
#include "server/liquidation_api.h"

namespace server::liquidation {

class RunLog {
 public:
  // Starts the library's cached log on `database`, whose driver connection is the run's. Raises
  // the library's error when the program is missing from the programs master.
  RunLog(TDtmGnLibre& library, framework::SDatabase& database, const RunInput& run);
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // Replaces what an earlier run of the same identity left (its entries and header) by a new
  // header. In the caller's transaction.
  void Open();
  // One entry: `code` is the employee's COD_EMPL, or 0 for the run itself.
  void Error(double code, const rtl::String& message);
  // Writes the pending entries, in the caller's transaction when one is active. Raises
  // rtl::EDatabaseError when they could not be written (they stay pending).
  void Flush();
  // The header's end time and error count. In the caller's transaction.
  void Close();

  rtl::Integer errors() const noexcept { return errors_; }

 private:
  void DeleteEarlier(std::string_view table);

  TDtmGnLibre& library_;
  dac::Connection& db_;
  const RunInput& run_;
  rtl::Integer errors_ = 0;
};

}  // namespace server::liquidation
