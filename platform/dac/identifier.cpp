/*
 * Tests the bytes by plain range comparisons, so the current locale has no say and a byte above
 * 127 makes the name fail.
 */
#include "platform/dac/identifier.h"

namespace dac {
namespace {

constexpr bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsPlainIdentifier(std::string_view name) noexcept {
  if (name.empty() || name.size() > 63 || !IsLetter(name.front())) return false;
  for (char c : name)
    if (!IsLetter(c) && !IsDigit(c)) return false;
  return true;
}

}  // namespace dac
