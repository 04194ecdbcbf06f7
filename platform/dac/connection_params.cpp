/*
 * Looks settings up by name and converts them to text, number or flag, using the fallback for an
 * absent one.
 */
#include "platform/dac/connection_params.h"

#include <charconv>

#include "platform/dac/database_error.h"

namespace dac {

// A setting that is present but empty returns the empty text here, whereas the number and flag
// readers take it as absent.
std::string ParamOr(const ConnectionParams& params, std::string_view name, std::string_view fallback) {
  const auto it = params.find(name);
  return it == params.end() ? std::string(fallback) : it->second;
}

long long IntParamOr(const ConnectionParams& params, std::string_view name, long long fallback) {
  const auto it = params.find(name);
  if (it == params.end() || it->second.empty()) return fallback;
  long long value = 0;
  const auto& text = it->second;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be one number in range: "5432x" and " 5432" both raise.
  if (ec != std::errc() || end != text.data() + text.size())
    ThrowDatabaseError("Connection setting " + std::string(name) + " must be a whole number");
  return value;
}

bool BoolParamOr(const ConnectionParams& params, std::string_view name, bool fallback) {
  const auto it = params.find(name);
  if (it == params.end() || it->second.empty()) return fallback;
  for (std::string_view yes : {"true", "yes", "on", "1"})
    if (SameName(it->second, yes)) return true;
  for (std::string_view no : {"false", "no", "off", "0"})
    if (SameName(it->second, no)) return false;
  // An unknown word raises instead of giving the fallback, so a typing error does not pass
  // unnoticed.
  ThrowDatabaseError("Connection setting " + std::string(name) + " must be true or false");
}

}  // namespace dac
