#include "server/http/message.h"

#include <algorithm>
#include <cctype>

namespace server::http {
namespace {

bool SameLetters(std::string_view a, std::string_view b) noexcept {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string_view Request::Header(std::string_view name) const noexcept {
  for (const auto& [key, value] : headers)
    if (SameLetters(key, name)) return value;
  return {};
}

bool Request::HasHeader(std::string_view name) const noexcept {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& h) { return SameLetters(h.first, name); });
}

}  // namespace server::http
