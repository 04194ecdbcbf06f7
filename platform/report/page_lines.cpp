/*
 * Turns the text shown on a prepared page into plain lines, from top to bottom. Pieces on nearly
 * the same baseline are joined from left to right with single spaces, and pictures are skipped.
 */
#include <algorithm>

#include "platform/report/prepared_report.h"

namespace report::render {
namespace {

struct PlacedLine {
  double baseline;
  double x;
  std::string text;
};

constexpr double kSameBaseline = 1.0;  // points

std::string trimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

}  // namespace

std::vector<std::string> PageLines(const PreparedPage& page) {
  std::vector<PlacedLine> placed;
  for (const PreparedItem& item : page.items) {
    const auto* text = std::get_if<PreparedText>(&item);
    if (text == nullptr) continue;
    const auto& lines = text->text->Lines();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (text->Shows(lines[i]))
        placed.push_back(
            {text->originY + lines[i].baseline, text->originX + lines[i].x, text->text->LineText(i)});
  }
  std::stable_sort(placed.begin(), placed.end(),
                   [](const PlacedLine& a, const PlacedLine& b) { return a.baseline < b.baseline; });
  std::vector<std::string> out;
  for (std::size_t i = 0; i < placed.size();) {
    // The group is measured from its first line, not from neighbour to neighbour: baselines 10,
    // 10.6 and 11.2 give one group of 10 and 10.6, then 11.2 alone.
    std::size_t end = i + 1;
    while (end < placed.size() && placed[end].baseline - placed[i].baseline < kSameBaseline) ++end;
    // Being stable, the sort leaves pieces with equal x in baseline order.
    std::stable_sort(placed.begin() + static_cast<std::ptrdiff_t>(i),
                     placed.begin() + static_cast<std::ptrdiff_t>(end),
                     [](const PlacedLine& a, const PlacedLine& b) { return a.x < b.x; });
    std::string line;
    for (std::size_t k = i; k < end; ++k) {
      const std::string part = trimRight(placed[k].text);
      if (part.empty()) continue;
      if (!line.empty()) line += ' ';
      line += part;
    }
    // A group of nothing but blanks still adds an empty line.
    out.push_back(std::move(line));
    i = end;
  }
  return out;
}

}  // namespace report::render
