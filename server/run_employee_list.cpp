#include "server/run_employee_list.h"

#include <limits>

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

EmployeeRow EmployeeList::Row(std::size_t index) const {
  const std::size_t start = index == 0 ? 0 : ends_[2 * index - 1];
  const std::size_t middle = ends_[2 * index], end = ends_[2 * index + 1];
  const std::string_view text(text_);
  return {codes_[index], rtl::FromUtf8(text.substr(start, middle - start)),
          rtl::FromUtf8(text.substr(middle, end - middle))};
}

}  // namespace server
