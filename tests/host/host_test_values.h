#pragma once
// Values the host suites pass to the programs: today's date as the form takes it, and the
// test cluster's database as a postgresql:// URI.
#include <ctime>
#include <map>
#include <sstream>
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

// postgresql:// URI of the test cluster's key=value connection string.
inline std::string UriOf(const std::string& keywords) {
  std::map<std::string, std::string> values;
  std::istringstream items(keywords);
  for (std::string item; items >> item;)
    if (const auto eq = item.find('='); eq != std::string::npos) values[item.substr(0, eq)] = item.substr(eq + 1);
  return "postgresql://" + values["user"] + "@" + values["host"] + ":" + values["port"] + "/" + values["dbname"];
}

}  // namespace host_test
