#pragma once
// The contents of a data set detached from any data set: its structure and its rows (with the
// change log's deleted rows), as a data packet carries them between a data set, a file and a
// provider.
#include <vector>

#include "platform/data/field_def.h"
#include "platform/data/record_buffer.h"

namespace data {

struct DataPacket {
  TFieldDefs fieldDefs;
  // Each row has one value per field definition. Rows with status usDeleted are the change
  // log's deletions and are not part of the visible data.
  std::vector<RecordBuffer> rows;
};

}  // namespace data
