#pragma once
// What one provider answer may cost: its time from the first step to its last row, and the
// bytes of its values. Server settings (--statement-timeout, --max-answer-bytes).
#include <chrono>
#include <cstddef>

namespace server {

struct ProviderLimits {
  std::chrono::milliseconds time_budget{std::chrono::seconds(30)};
  std::size_t max_answer_bytes = std::size_t{64} << 20;
};

}  // namespace server
