#pragma once
// The employee statement of a run (element 9 of Procesar's record), checked before any of the
// run starts; ReadRunEmployees (liquidation_api.h) checks it again and runs it.
#include "server/liquidation_api.h"

namespace server {

// Raises rtl::EDatabaseError "Sentencia rechazada: ..." unless the statement would be accepted
// as a DtsPQbe command text with the run's company, and uses no parameter but P_COD_EMPR,
// P_FEC_INIC and P_FEC_FINA.
void CheckRunEmployeeStatement(const RunInput& run, const SessionInfo& who);

}  // namespace server
