#pragma once
// Answers the providers for a logged-in caller. A client's command text runs as a vetted,
// read-only SELECT limited to the caller's companies; the registry and error-log providers run
// the server's own statement over the caller's own sessions, taking only their parameters from
// the client (any command text sent with them is ignored).
#include <span>

#include "platform/dac/statement.h"
#include "platform/data/data_packet.h"
#include "platform/data/params.h"
#include "server/database.h"
#include "server/liquidation_api.h"
#include "server/provider_catalogue.h"
#include "server/read_only_select.h"
#include "server/session_store.h"

namespace server {

// The rows of `provider` for `who`. Raises rtl::EDatabaseError with a clear message for a
// refused statement, a missing parameter or a company the caller may not see; nothing runs then.
data::DataPacket AnswerProvider(Database& database, const SessionStore& sessions, const SessionInfo& who,
                                const ProviderInfo& provider, rtl::StringView command_text,
                                const data::TParams& params);

// For a provider that requires it: the text binds :P_COD_EMPR (or :PSM_COD_EMPR) and `params`
// give it a company `who` may see. Raises rtl::EDatabaseError otherwise.
void CheckCompanyParameter(const VettedSelect& select, const data::TParams& params, const SessionInfo& who);

// Binds the text's parameters from `params` (each one must be there) and the company filter
// from `who`'s companies.
void BindVetted(dac::Statement& statement, const VettedSelect& select, const data::TParams& params,
                const SessionInfo& who);

// Runs `read` inside a read-only transaction of `db`, which must have none active.
template <typename Read>
auto ReadOnly(dac::Connection& db, Read&& read) {
  db.begin(dac::TxMode::ReadOnly);
  struct End {
    dac::Connection& db;
    ~End() {
      try {
        db.rollback();
      } catch (...) {
        // A connection that cannot roll back is broken; the pool drops it.
      }
    }
  } end{db};
  return read();
}

}  // namespace server
