#pragma once
// Values the host suites pass to the programs: today's date as the form takes it.
#include <ctime>
#include <string>

namespace host_test {

// Today as DD/MM/YYYY.
inline std::string Today() {
  char text[16];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(text, sizeof text, "%d/%m/%Y", &local);
  return text;
}

}  // namespace host_test
