#pragma once
// A report text with its bracketed expressions read once, when the layout loads:
// [DataSet."FIELD"], [Variable], [PAGE#], [DATE] and [TIME]. Values filled in later are never
// read for expressions again, so data cannot smuggle one in.
#include <vector>

#include "platform/rtl/types.h"

namespace report {

struct TextSegment {
  enum class Kind { Literal, Field, Variable, PageNumber, Date, Time };
  Kind kind = Kind::Literal;
  rtl::String text;  // the literal, or the variable's name
  rtl::String dataSet;
  rtl::String field;
};

struct TextTemplate {
  std::vector<TextSegment> segments;

  // A '[' without its ']' is literal text. Raises EReportError for a bracket holding anything
  // but the forms above; `where` names the object in that message.
  static TextTemplate Parse(rtl::StringView text, rtl::StringView where);
};

}  // namespace report
