#pragma once
// The results a run wrote (BP_LIQIN rows that still name it), read through the server's
// provider with the user's rights, as a table: employee code and name, period, insignias,
// points, evaluation, liquidated points.
#include <optional>
#include <string>

#include "host/server_reader.h"
#include "host/text_table.h"

namespace host {

// Nothing, with `refusal` saying why in Spanish, for a run that is not among the user's
// companies or is another user's. `comma`: numbers with a decimal comma.
std::optional<TextTable> RunResults(ServerReader& server, int run, bool comma, std::string& refusal);

}  // namespace host
