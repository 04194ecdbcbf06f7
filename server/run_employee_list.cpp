#include "server/run_employee_list.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace server {

void EmployeeList::Add(double code, std::string_view names, std::string_view surnames) {
  if (text_.size() + names.size() + surnames.size() > std::numeric_limits<std::uint32_t>::max())
    throw rtl::EDatabaseError(u"Los nombres de los empleados de la liquidación pasan de 4 GiB");
  codes_.push_back(code);
  text_.append(names);
  ends_.push_back(static_cast<std::uint32_t>(text_.size()));
  text_.append(surnames);
  ends_.push_back(static_cast<std::uint32_t>(text_.size()));
}

EmployeeRow EmployeeList::Row(std::size_t position) const {
  const std::size_t index = Stored(position);
  const std::size_t start = index == 0 ? 0 : ends_[2 * index - 1];
  const std::size_t middle = ends_[2 * index], end = ends_[2 * index + 1];
  const std::string_view text(text_);
  return {codes_[index], rtl::FromUtf8(text.substr(start, middle - start)),
          rtl::FromUtf8(text.substr(middle, end - middle))};
}

std::size_t EmployeeList::Remove(std::span<const double> sorted_codes) {
  if (sorted_codes.empty()) return 0;
  order_.clear();
  std::size_t kept = 0, text_end = 0, start = 0;
  for (std::size_t i = 0; i < codes_.size(); ++i) {
    // Entries at `kept` and below were read before being written over: kept <= i.
    const std::size_t middle = ends_[2 * i], end = ends_[2 * i + 1];
    if (!std::binary_search(sorted_codes.begin(), sorted_codes.end(), codes_[i])) {
      std::copy(text_.begin() + static_cast<std::ptrdiff_t>(start),
                text_.begin() + static_cast<std::ptrdiff_t>(end),
                text_.begin() + static_cast<std::ptrdiff_t>(text_end));
      codes_[kept] = codes_[i];
      ends_[2 * kept] = static_cast<std::uint32_t>(text_end + (middle - start));
      text_end += end - start;
      ends_[2 * kept + 1] = static_cast<std::uint32_t>(text_end);
      ++kept;
    }
    start = end;
  }
  const std::size_t removed = codes_.size() - kept;
  codes_.resize(kept);
  ends_.resize(2 * kept);
  text_.resize(text_end);
  return removed;
}

void EmployeeList::SortByCode() {
  // A total order, so that a NaN code (PostgreSQL has them) cannot break the sort: last.
  const auto before = [](double a, double b) { return !std::isnan(a) && (std::isnan(b) || a < b); };
  order_.clear();
  if (std::is_sorted(codes_.begin(), codes_.end(), before)) return;
  if (codes_.size() > std::numeric_limits<std::uint32_t>::max())
    throw rtl::EDatabaseError(u"La liquidación no puede ordenar más de 4294967295 empleados");
  order_.resize(codes_.size());
  std::iota(order_.begin(), order_.end(), std::uint32_t{0});
  std::stable_sort(order_.begin(), order_.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return before(codes_[a], codes_[b]); });
}

}  // namespace server
