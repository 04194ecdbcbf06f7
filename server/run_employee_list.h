#pragma once
// The employees of a run as it keeps them while it works: each code beside its names and
// surnames as UTF-8 in one shared buffer, some 50 bytes an employee instead of two wide strings
// of their own (a company of millions is held whole for the run's total).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/types.h"

namespace server {

// One employee of a run, as the employee statement selects it.
struct EmployeeRow {
  double code = 0;       // COD_EMPL
  rtl::String names;     // NOM_EMPL
  rtl::String surnames;  // APE_EMPL
};

class EmployeeList {
 public:
  // Texts are UTF-8.
  void Add(double code, std::string_view names, std::string_view surnames);

  std::size_t size() const noexcept { return codes_.size(); }
  bool empty() const noexcept { return codes_.empty(); }
  double code(std::size_t index) const { return codes_[Stored(index)]; }
  // The employee with its texts in UTF-16.
  EmployeeRow Row(std::size_t index) const;
  // Drops the employees whose code is in `sorted_codes` (ascending), keeping the others in the
  // order they were added, in place; a drop forgets the order of SortByCode. Returns how many
  // were dropped.
  std::size_t Remove(std::span<const double> sorted_codes);
  // From here on the employees are seen by ascending code (a NaN last), those of one code in
  // the order they were added. Costs four bytes an employee unless they came in that order.
  void SortByCode();

 private:
  std::size_t Stored(std::size_t index) const { return order_.empty() ? index : order_[index]; }

  std::vector<double> codes_;
  std::vector<std::uint32_t> order_;  // stored positions in code order; empty: as added
  std::vector<std::uint32_t> ends_;   // of names then surnames in text_, two per employee
  std::string text_;
};

}  // namespace server
