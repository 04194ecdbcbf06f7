#pragma once
// Internal: a data set's filter text, parsed once and bound to the data set's columns, then
// tested against each row.
#include <memory>
#include <vector>

#include "platform/data/field_type.h"
#include "platform/ole/variant.h"
#include "platform/rtl/types.h"

namespace data {

// A field a filter may name: its name, the column of the rows it reads and its type.
struct FilterColumn {
  rtl::String name;
  int column = -1;
  TFieldType type = ftUnknown;
};

class FilterExpression {
 public:
  struct Node;

  // Raises EDatabaseError for text that does not parse, names an unknown field or compares
  // values of different kinds. An empty (blank) text gives an expression every row passes.
  static std::unique_ptr<FilterExpression> Compile(rtl::StringView text,
                                                   const std::vector<FilterColumn>& columns,
                                                   bool caseInsensitive, bool partialCompare);
  ~FilterExpression();

  // `row` holds one value per column; Null or Unassigned for a field without a value.
  bool Matches(const std::vector<ole::Variant>& row) const;

 private:
  explicit FilterExpression(std::unique_ptr<Node> root, bool caseInsensitive);

  std::unique_ptr<Node> root_;
  bool caseInsensitive_;
};

}  // namespace data
