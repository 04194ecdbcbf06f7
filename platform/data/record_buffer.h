#pragma once
// One row of a data set as the row store keeps it: its values in field-definition order, and
// what the change log needs to know about it.
#include <cstdint>
#include <vector>

#include "platform/ole/variant.h"

namespace data {

// How a row differs from the data it was loaded with.
enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

struct RecordBuffer {
  std::vector<ole::Variant> values;  // Null for a field without a value
  TUpdateStatus status = usUnmodified;
  // The values as loaded, kept for modified and deleted rows.
  std::vector<ole::Variant> original;
  // Increases with every change, so the log can be replayed in the order it was made.
  std::uint64_t changeOrder = 0;
};

}  // namespace data
