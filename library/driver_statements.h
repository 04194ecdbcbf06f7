#pragma once
// The SQL the library chooses by a connection's driver identifier, one line per element, and
// how a query takes such lines.
#include <vector>

#include "platform/dac/ad_query.h"
#include "platform/rtl/types.h"

namespace gnlibre {

using Lineas = std::vector<rtl::String>;

// Replaces the query's text with the lines, in order; the query closes and reads its
// parameters anew.
void AsignarLineas(dac::TADQuery& query, const Lineas& lineas);

// The session statements a new connection runs: "MSSQL" and "ORA" compared without regard to
// letter case; none for any other driver.
Lineas SentenciasAlConectar(rtl::StringView pStDriverID);

// The append of an entry to a log row (QryUpdGnDloge); "MSSQL" compared exactly.
Lineas LineasActualizacionLog(rtl::StringView pStDriverID);

// The insert of a new log row (QryGnDlogeIns); "ORA", compared exactly, also writes RMT_ERRO.
Lineas LineasInsercionLog(rtl::StringView pStDriverID);

}  // namespace gnlibre
