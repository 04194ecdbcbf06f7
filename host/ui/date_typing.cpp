#include "host/ui/date_typing.h"

#include <regex>

namespace host::ui {

bool CanStillBecomeDate(std::string_view text) {
  static const std::regex shape(R"(^(\d{0,2})(/(\d{0,2})(/\d{0,4})?)?$)");
  std::match_results<std::string_view::const_iterator> parts;
  if (!std::regex_match(text.begin(), text.end(), parts, shape)) return false;
  const std::string day = parts[1].str(), month = parts[3].str();
  // A slash needs the part before it.
  if ((parts[2].matched && day.empty()) || (parts[4].matched && month.empty())) return false;
  if (day.size() == 2 && (std::stoi(day) < 1 || std::stoi(day) > 31)) return false;
  if (month.size() == 2 && (std::stoi(month) < 1 || std::stoi(month) > 12)) return false;
  return true;
}

bool HoldWhileTyping(const std::string& message, const std::string& class_name) {
  static const std::regex conversion(R"(^'(.*)' is not a valid date$)");
  std::smatch quoted;
  return class_name == "EConvertError" && std::regex_match(message, quoted, conversion) &&
         CanStillBecomeDate(quoted[1].str());
}

}  // namespace host::ui
