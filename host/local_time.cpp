#include "host/local_time.h"

#include <ctime>

namespace host {

std::string LocalTimeText(const char* format) {
  char text[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}

}  // namespace host
