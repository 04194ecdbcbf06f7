#pragma once
// A provider's answer read from its statement a row at a time: fields typed as the module's
// client data sets expect them (names in upper case, as the module writes them), each row
// written straight into the answer being sent, or kept in a packet for an in-process caller.
#include <cstddef>
#include <functional>
#include <vector>

#include "platform/dac/statement.h"
#include "platform/data/data_packet.h"
#include "platform/datasnap/packet_stream_writer.h"

namespace server {

// Rows a provider answers at most, unless INSIGNIAS_PROVIDER_MAX_ROWS (a positive number) says
// otherwise; a larger result is refused rather than cut. The run's own read is not bound by it.
inline constexpr std::size_t kMaxProviderRows = 4'000'000;
std::size_t MaxProviderRows();

class StatementRows {
 public:
  struct Limits {
    std::size_t max_rows = MaxProviderRows();
    std::size_t max_bytes = static_cast<std::size_t>(-1);  // of the values read, about
    // Called when a step fails, before the error goes on: may raise a clearer one instead.
    std::function<void()> explain_failure;
  };

  // Runs `statement` (all its parameters bound) up to its first row. Raises what the
  // statement raises.
  explicit StatementRows(dac::Statement& statement) : StatementRows(statement, Limits{}) {}
  StatementRows(dac::Statement& statement, Limits limits);

  const data::TFieldDefs& fields() const noexcept { return fields_; }
  bool has_row() const noexcept { return has_row_; }

  // The current row, then on to the next one. Raises rtl::EDatabaseError when there are more
  // than `max_rows` or their values pass `max_bytes`, and what the statement raises.
  void WriteRow(datasnap::PacketStreamWriter& writer);
  data::RecordBuffer TakeRow();
  // The rest of the rows, with the fields.
  data::DataPacket ReadAll();

 private:
  void Step();
  // Adds a value read to the answer's bytes; raises past max_bytes.
  void Count(const dac::Value& value);

  dac::Statement& statement_;
  Limits limits_;
  std::size_t bytes_ = 0;
  data::TFieldDefs fields_;
  std::vector<data::TFieldType> types_;
  std::size_t rows_ = 0;  // read so far, the current one included
  bool has_row_ = false;
};

}  // namespace server
