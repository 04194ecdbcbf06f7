#pragma once
// Splits a script into its statements, since a connection runs one statement per call.
#include <string>
#include <string_view>
#include <vector>

namespace schema {

// The statements of the script without their final ";", comments ("--" to the end of the line,
// "/* */") and surrounding blanks; empty statements are dropped. A ";" ends a statement only
// outside quotes ('...', "...", PostgreSQL's $tag$...$tag$) and outside a BEGIN ... END or
// CASE ... END block (trigger bodies). Raises rtl::EDatabaseError for an unclosed quote,
// comment or block, so a broken file never runs half-read.
std::vector<std::string> SplitStatements(std::string_view script);

}  // namespace schema
