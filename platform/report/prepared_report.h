#pragma once
// A prepared report: its pages with every text and picture placed, in points from the page's
// top left, ready for any export to draw or read back.
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/report/layout.h"
#include "platform/report/picture.h"
#include "platform/report/text_shaper.h"

namespace report::render {

// A text object, or the part of one that falls on this page.
struct PreparedText {
  double x = 0, y = 0, width = 0, height = 0;  // the box
  std::optional<layout::Rgb> fill;
  layout::Rgb color;
  ShapedTextPtr text;
  bool styled = false;              // its runs came from formatting tags
  double originX = 0, originY = 0;  // where the text's own (0, 0) lies on the page
  // The lines shown here: those whose middle lies in [windowTop, windowBottom) of the text.
  double windowTop = 0;
  double windowBottom = std::numeric_limits<double>::infinity();

  bool Shows(const LineBox& line) const {
    const double middle = (line.top + line.bottom) / 2;
    return middle >= windowTop && middle < windowBottom;
  }
};

// A picture; without one (unreadable bytes) a frame marks its place.
struct PreparedPicture {
  double x = 0, y = 0, width = 0, height = 0;
  std::shared_ptr<const Picture> picture;
  bool center = true;
};

using PreparedItem = std::variant<PreparedText, PreparedPicture>;

struct PreparedPage {
  double width = 0, height = 0;
  std::vector<PreparedItem> items;
};

struct PreparedReport {
  rtl::String name;
  rtl::String title;  // the document's title (a PDF's); empty: its name
  // Keeps pango's context alive for the texts' layouts.
  std::shared_ptr<TextShaper> shaper;
  std::vector<PreparedPage> pages;
};

// The page's text as a reader sees it: one entry per printed line, top to bottom; the lines of
// objects that share a baseline joined left to right with a blank. UTF-8, blank lines kept.
std::vector<std::string> PageLines(const PreparedPage& page);

}  // namespace report::render
