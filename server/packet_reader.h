#pragma once
// A provider's answer: the rows of a statement as a data packet, fields typed as the module's
// client data sets expect them (names in upper case, as the module writes them).
#include <cstddef>

#include "platform/dac/statement.h"
#include "platform/data/data_packet.h"

namespace server {

// Rows a provider answers at most; a larger result is refused rather than cut.
inline constexpr std::size_t kMaxProviderRows = 1'000'000;

// Runs `statement` (all its parameters bound) and reads every row. Raises rtl::EDatabaseError
// when there are more than `max_rows`.
data::DataPacket ReadPacket(dac::Statement& statement, std::size_t max_rows = kMaxProviderRows);

}  // namespace server
