#pragma once
// A program's output or a screen, one string per line (without the line ends).
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace test_support
