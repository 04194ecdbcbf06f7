#include "server/liquidation/facts_reader.h"

#include "platform/dac/name_compare.h"
#include "platform/rtl/exceptions.h"
#include "server/liquidation/run_database.h"

namespace server::liquidation {

FactsReader::FactsReader(dac::Connection& db, const RunDatabase* where, rtl::SmallInt company,
                         const RunRange& range)
    : db_(db), company_(company), range_(range) {
  try {
    reader_ = LibraryDatabase(db, where);
  } catch (const rtl::Exception&) {
    // No second connection (the server's connection limit, say): the run reads the facts itself.
    return;
  }
  dac::Connection& reader = reader_->Driver();
  // One pass over the range: a cache the size of the run's would only add to the run's peak
  // memory (some 100 MB at two million employees), since both now read at once.
  if (dac::SameName(reader.driver_id(), "SQLITE")) reader.execute("PRAGMA cache_size = -8192");
  reading_ = std::async(std::launch::async, [this, &reader] {
    return std::make_unique<RunFacts>(db_, reader, company_, range_);
  });
}

FactsReader::~FactsReader() {
  if (reading_.valid()) reading_.wait();
}

std::unique_ptr<RunFacts> FactsReader::Take() {
  if (!reading_.valid()) return std::make_unique<RunFacts>(db_, db_, company_, range_);
  return reading_.get();
}

}  // namespace server::liquidation
