#pragma once
// The machine's local time now, as text: the run's date the form takes, the client's date the
// module is told, the stamp in a report's name.
#include <string>

namespace host {

// Now in local time through strftime's `format` (short formats: up to 31 characters).
std::string LocalTimeText(const char* format);

}  // namespace host
