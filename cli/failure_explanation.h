#pragma once
// What the programs say when a database, a file or the report fails: the lower layers' own
// English text ("database is locked") turned into a Spanish sentence that says what failed and
// what to do, with the original text after it in parentheses. Texts it does not know (the
// module's own messages, the platform's conversion messages) stay as they are.
#include <string>

namespace cli {

std::string ExplainFailure(const std::string& message);

}  // namespace cli
