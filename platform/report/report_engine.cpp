/*
 * Lays out a report in one pass over its master data bands. For each row a band becomes an
 * instance: its texts are evaluated and shaped, its objects grown and shifted, all measured from
 * the band's own top. Placing the instance copies it onto the last page, or cuts it between lines
 * and carries the rest to a new page. The free area of that page lies between y_ and bottom_,
 * which opening a page resets after printing the header and footer, so a page must be open before
 * anything is placed.
 */
#include "platform/report/report_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/data/data_set.h"
#include "platform/report/report_error.h"
#include "platform/rtl/datetime_format.h"

namespace report::render {
namespace {

using layout::Band;
using layout::BandKind;
using layout::Object;
using layout::ObjectKind;
using rtl::String;

// An inch is 25.4 mm or 72 points, so a width of 210 mm becomes about 595.3 points.
constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kEpsilon = 0.01;             // points: positions closer than this are the same
constexpr double kMinimumRoom = 72.0 / 25.4;  // one millimetre of data area at least

double pt(double mm) { return mm * kPointsPerMm; }

// One object of a band as it prints for one row, in points from the band's top left.
struct BandObject {
  // Points into the caller's layout, which must outlive the instance; both halves of a split
  // object share it.
  const Object* design = nullptr;
  double left = 0, top = 0, width = 0, height = 0;
  std::optional<layout::Rgb> fill;
  ShapedTextPtr text;
  bool styled = false;
  double textTop = 0;  // where the text's own y = 0 lies in the band
  // The window is measured in the text's own coordinates, not the band's, so moving the object
  // leaves it unchanged.
  double windowTop = 0;
  double windowBottom = std::numeric_limits<double>::infinity();
  std::shared_ptr<const Picture> picture;

  bool isText() const { return design->kind == ObjectKind::Text; }
  double bottom() const { return top + height; }

  // Uses the same middle-of-line test as PreparedText::Shows, so cuts are measured on the lines
  // the page will show; change both together. Call it for text objects only, as a picture has no
  // shaped text.
  template <class F>
  void forEachShownLine(F&& f) const {
    for (const LineBox& line : text->Lines()) {
      const double middle = (line.top + line.bottom) / 2;
      if (middle >= windowTop && middle < windowBottom) f(line);
    }
  }
};

// Positions are relative to the band's top, so the same instance can be emitted at whatever
// height, or on whichever page, has room.
struct BandInstance {
  double height = 0;
  std::vector<BandObject> objects;
};

// The bytes of an image field: one byte per character of its value.
std::optional<std::string> blobBytes(const String& value) {
  std::string bytes;
  bytes.reserve(value.size());
  for (const rtl::Char c : value) {
    // A character above 0xFF cannot stand for one byte, so the whole value is refused and the
    // picture counts as unreadable.
    if (c > 0xFF) return std::nullopt;
    bytes += static_cast<char>(c);
  }
  return bytes;
}

// Good for one build, which moves the finished pages out at the end. It holds references to the
// input and the shaper, so both must outlive it.
class PageBuilder {
 public:
  PageBuilder(const EngineInput& input, TextShaper& shaper)
      : input_(input), layout_(input.layout), shaper_(shaper) {}

  std::vector<PreparedPage> build() {
    // Comes first because the code that reads fields and rows uses the bound data sets without
    // testing for nullptr.
    checkBindings();
    // Opened before any row is read, so a report whose data sets are closed or empty still yields
    // one page with its header and footer.
    newPage();
    for (const Band& band : layout_.bands)
      if (band.kind == BandKind::MasterData) printMasterData(band);
    return std::move(pages_);
  }

 private:
  data::TDataSet* bound(const String& name) const {
    const auto it = input_.dataSets.find(name);
    return it == input_.dataSets.end() ? nullptr : it->second;
  }

  void requireBound(const String& name) const {
    if (bound(name) == nullptr) throw EReportError(u"The report's data set \"" + name + u"\" is not bound");
  }

  void checkBindings() const {
    for (const Band& band : layout_.bands) {
      if (band.kind == BandKind::MasterData) requireBound(band.dataSet);
      for (const Object& object : band.objects) {
        if (object.kind == ObjectKind::Picture) requireBound(object.dataSet);
        for (const TextSegment& segment : object.text.segments)
          if (segment.kind == TextSegment::Kind::Field) requireBound(segment.dataSet);
      }
    }
  }

  // A field of a data set's current row; a closed data set has none.
  String fieldText(const String& dataSet, const String& field) const {
    data::TDataSet* ds = bound(dataSet);
    if (!ds->Active()) return {};
    return ds->FieldByName(field)->AsString();
  }

  String evaluate(const TextTemplate& text) const {
    String out;
    for (const TextSegment& segment : text.segments) {
      switch (segment.kind) {
        case TextSegment::Kind::Literal:
          out += segment.text;
          break;
        case TextSegment::Kind::Field:
          out += fieldText(segment.dataSet, segment.field);
          break;
        case TextSegment::Kind::Variable: {
          // A fresh Variant for each segment keeps one variable's value from showing up in the
          // next when the event assigns nothing.
          ole::Variant value;
          if (input_.onGetValue) input_.onGetValue(segment.text, value);
          if (!value.IsEmpty() && !value.IsNull()) out += value.AsString();
          break;
        }
        case TextSegment::Kind::PageNumber: {
          const std::string number = std::to_string(pageNumber_);
          out.append(number.begin(), number.end());
          break;
        }
        case TextSegment::Kind::Date:
          // The start time is fixed for the whole build, so pages laid out on either side of
          // midnight carry the same date.
          out += rtl::DateToStr(input_.startTime);
          break;
        case TextSegment::Kind::Time:
          out += rtl::TimeToStr(input_.startTime);
          break;
      }
    }
    return out;
  }

  // The present flag separates two cases that both return nullptr: false means the field holds
  // nothing and the object is left out, true means there were bytes but no readable image, so a
  // frame is printed.
  std::shared_ptr<const Picture> pictureOf(const Object& object, bool& present) {
    present = false;
    data::TDataSet* ds = bound(object.dataSet);
    if (!ds->Active()) return nullptr;
    const data::TField* field = ds->FieldByName(object.field);
    if (field->IsNull()) return nullptr;
    const String value = field->AsString();
    if (value.empty()) return nullptr;
    present = true;
    // The header prints on every page: read each image once.
    for (const auto& [bytes, picture] : pictures_)
      if (bytes == value) return picture;
    const auto bytes = blobBytes(value);
    auto picture = bytes ? Picture::FromBytes(*bytes) : nullptr;
    // A failed read is stored too, as nullptr, so unreadable bytes are tried once per build and
    // not again on each page.
    pictures_.emplace_back(value, picture);
    return picture;
  }

  // The line argument is the row's number, from 1 in master data and 0 in headers and footers;
  // only the highlight condition looks at it.
  BandObject textObject(const Object& design, int line) {
    BandObject object;
    object.design = &design;
    object.left = pt(design.left);
    object.top = pt(design.top);
    object.width = pt(design.width);
    object.height = pt(design.height);
    const double gapX = pt(design.gapX), gapY = pt(design.gapY);
    const String value = evaluate(design.text);
    const double width = object.width - 2 * gapX;
    if (design.htmlTags) {
      const auto runs = ParseTaggedText(value);
      // Allowing tags is not enough: a value that yields a single run in the default style still
      // counts as unstyled.
      object.styled = runs.size() > 1 || (runs.size() == 1 && runs[0].style != TextStyle{});
      object.text = shaper_.ShapeRuns(runs, design.font, width, design.hAlign, design.wordWrap);
    } else {
      object.text = shaper_.ShapePlain(value, design.font, width, design.hAlign, design.wordWrap);
    }
    const double textHeight = object.text->Height();
    // Stretching only ever enlarges the box: with a gap of 1, a text 14 high turns a box of 10
    // into 16, while a box of 20 stays 20.
    if (design.stretch) object.height = std::max(object.height, textHeight + 2 * gapY);
    const double room = std::max(0.0, object.height - 2 * gapY);
    double offset = 0;
    // With room 30 and text 12 high, centring moves it down 9 and bottom alignment 18. Text that
    // fills or exceeds the room starts at the top gap whatever its alignment.
    if (textHeight < room) {
      if (design.vAlign == layout::VAlign::Center) offset = (room - textHeight) / 2;
      if (design.vAlign == layout::VAlign::Bottom) offset = room - textHeight;
    }
    object.textTop = object.top + gapY + offset;
    if (!design.stretch) {
      // A box that does not grow shows the lines that fit in it, the first one at least.
      const auto& lines = object.text->Lines();
      // With line bottoms at 12, 24 and 36 and room 25, two lines are shown and the window ends at
      // 24, the top of the third, whose middle at 30 then falls outside. With room 5 the first
      // line still shows.
      std::size_t shown = 1;
      while (shown < lines.size() && lines[shown].bottom <= room + kEpsilon) ++shown;
      object.windowBottom = shown < lines.size() ? lines[shown].top : std::numeric_limits<double>::infinity();
    }
    object.fill = design.fill;
    if (design.highlight && design.highlight->condition.Matches(line)) object.fill = design.highlight->fill;
    return object;
  }

  // The band as it prints for the current rows: objects grown to their text, and those that
  // shift when overlapped moved below what grew into them.
  BandInstance instance(const Band& band, int line) {
    BandInstance result;
    std::vector<const Object*> order;
    for (const Object& object : band.objects) order.push_back(&object);
    // Objects higher in the design must be finished first, because those below are shifted against
    // their final bottoms. The stable sort keeps the layout's order among equal tops.
    std::stable_sort(order.begin(), order.end(),
                     [](const Object* a, const Object* b) { return a->top < b->top; });
    for (const Object* design : order) {
      BandObject object;
      if (design->kind == ObjectKind::Text) {
        object = textObject(*design, line);
      } else {
        bool present = false;
        object.design = design;
        object.left = pt(design->left);
        object.top = pt(design->top);
        object.width = pt(design->width);
        object.height = pt(design->height);
        object.picture = pictureOf(*design, present);
        // An object without an image is dropped here, so it neither pushes others down nor
        // stretches the band.
        if (!present) continue;
      }
      if (design->shift == layout::ShiftMode::WhenOverlapped) {
        for (const BandObject& above : result.objects) {
          // Only objects that share some width can push each other; edges that merely touch count
          // as side by side.
          const bool sideBySide = above.left >= object.left + object.width - kEpsilon ||
                                  object.left >= above.left + above.width - kEpsilon;
          if (sideBySide || above.design->top >= design->top) continue;
          if (above.bottom() > object.top + kEpsilon) {
            // If a text above grew to end at 30 and this object was designed at 20, it moves down
            // 10. Since top is updated at once, later objects in the loop are compared with the
            // new position, and it ends up below the lowest of them.
            const double shift = above.bottom() - object.top;
            object.top += shift;
            // The text's origin is kept apart from its box, so it has to move by the same amount
            // or the lines would stay behind.
            object.textTop += shift;
          }
        }
      }
      result.objects.push_back(std::move(object));
    }
    result.height = pt(band.height);
    if (band.stretch)
      for (const BandObject& object : result.objects)
        result.height = std::max(result.height, object.bottom());
    return result;
  }

  // Turns band coordinates into page coordinates: the left margin and the given top are added here
  // and nowhere earlier. The shaped text is shared rather than shaped again, and its window passes
  // through unchanged.
  void emit(const BandInstance& band, double top) {
    PreparedPage& page = pages_.back();
    const double left = pt(layout_.marginLeft);
    for (const BandObject& object : band.objects) {
      if (object.isText()) {
        PreparedText text;
        text.x = left + object.left;
        text.y = top + object.top;
        text.width = object.width;
        text.height = object.height;
        text.fill = object.fill;
        text.color = object.design->font.color;
        text.text = object.text;
        text.styled = object.styled;
        text.originX = text.x + pt(object.design->gapX);
        text.originY = top + object.textTop;
        text.windowTop = object.windowTop;
        text.windowBottom = object.windowBottom;
        page.items.emplace_back(std::move(text));
      } else {
        PreparedPicture picture;
        picture.x = left + object.left;
        picture.y = top + object.top;
        picture.width = object.width;
        picture.height = object.height;
        picture.picture = object.picture;
        picture.center = object.design->center;
        page.items.emplace_back(std::move(picture));
      }
    }
  }

  void newPage() {
    PreparedPage page;
    page.width = pt(layout_.pageWidth);
    page.height = pt(layout_.pageHeight);
    pages_.push_back(std::move(page));
    // Set before the header and footer are built, as their texts may print it. With a first number
    // of 4, the second page of this build is number 5.
    pageNumber_ = input_.firstPageNumber + static_cast<int>(pages_.size()) - 1;
    y_ = pt(layout_.marginTop);
    if (const Band* header = layout_.PageHeader()) {
      // Built anew for every page, so its fields and page number are those current when the page
      // opens.
      const BandInstance band = instance(*header, 0);
      emit(band, y_);
      y_ += band.height;
    }
    bottom_ = pt(layout_.pageHeight - layout_.marginBottom);
    if (const Band* footer = layout_.PageFooter()) {
      const BandInstance band = instance(*footer, 0);
      // The footer ends at the bottom margin and its height, grown or not, is taken from the data
      // area. It must therefore be laid out now, before any data is placed.
      bottom_ -= band.height;
      emit(band, bottom_);
    }
    // Tested on each page, because a header or footer that stretches with its text can differ in
    // height from one page to the next.
    if (bottom_ - y_ < kMinimumRoom)
      throw EReportError(u"The page header and footer of the report leave no room for its data");
    pageHasData_ = false;
  }

  // Whether a cut at c (band coordinates) passes between lines and beside pictures.
  static bool cleanCut(const BandInstance& band, double c) {
    for (const BandObject& object : band.objects) {
      if (object.isText()) {
        bool straddles = false;
        object.forEachShownLine([&](const LineBox& line) {
          // A line from 20 to 32 forbids a cut at 25 but allows one at 20 or 32. Only lines count,
          // so a text's box and fill may be cut.
          if (object.textTop + line.top < c - kEpsilon && object.textTop + line.bottom > c + kEpsilon)
            straddles = true;
        });
        if (straddles) return false;
      } else if (object.top < c - kEpsilon && object.bottom() > c + kEpsilon) {
        return false;
      }
    }
    return true;
  }

  // Something whole lies above the cut: a line of text or a picture.
  static bool contentAbove(const BandInstance& band, double c) {
    // A cut through blank space above all content would be clean, yet it would print a head with
    // nothing in it.
    for (const BandObject& object : band.objects) {
      if (object.isText()) {
        bool found = false;
        object.forEachShownLine([&](const LineBox& line) {
          if (object.textTop + line.bottom <= c + kEpsilon) found = true;
        });
        if (found) return true;
      } else if (object.bottom() <= c + kEpsilon) {
        return true;
      }
    }
    return false;
  }

  // The lowest clean cut within room that leaves something above it; 0 when there is none.
  static double findCut(const BandInstance& band, double room) {
    // Tries the full room first, then the bottoms of boxes and lines, from the lowest up. With
    // room 40 and lines ending at 12, 24, 36 and 48, a cut at 40 goes through the fourth line, so
    // the answer is 36.
    std::vector<double> candidates{room};
    for (const BandObject& object : band.objects) {
      if (object.bottom() <= room) candidates.push_back(object.bottom());
      if (object.isText())
        object.forEachShownLine([&](const LineBox& line) {
          const double bottom = object.textTop + line.bottom;
          if (bottom <= room) candidates.push_back(bottom);
        });
    }
    std::sort(candidates.begin(), candidates.end(), std::greater<>());
    for (const double c : candidates)
      if (c > kEpsilon && cleanCut(band, c) && contentAbove(band, c)) return c;
    return 0;
  }

  // Below the first line of text, for a band whose first line is taller than a whole page.
  static double forcedCut(const BandInstance& band) {
    // Takes the nearest bottom of any shown line or picture, even if that lies beyond the room, so
    // that something is printed and the band gets shorter. Without lines or pictures the whole
    // band height is used.
    double cut = std::numeric_limits<double>::infinity();
    for (const BandObject& object : band.objects) {
      if (object.isText()) {
        object.forEachShownLine(
            [&](const LineBox& line) { cut = std::min(cut, object.textTop + line.bottom); });
      } else {
        cut = std::min(cut, object.bottom());
      }
    }
    return std::isfinite(cut) ? cut : band.height;
  }

  // The band above the cut, and what continues on the next page.
  static std::pair<BandInstance, BandInstance> split(const BandInstance& band, double c) {
    BandInstance head, tail;
    head.height = c;
    for (const BandObject& object : band.objects) {
      if (object.top >= c - kEpsilon) {
        // Objects wholly below the cut move up by its height, keeping their distances from one
        // another.
        BandObject moved = object;
        moved.top -= c;
        moved.textTop -= c;
        tail.objects.push_back(std::move(moved));
        continue;
      }
      BandObject above = object;
      if (object.isText()) {
        above.height = std::min(object.bottom(), c) - object.top;
        // The cut is converted to the text's coordinates. The lower part's window starts at this
        // same value, so a line goes to one side or the other by its middle and never prints
        // twice.
        above.windowBottom = std::min(object.windowBottom, c - object.textTop);
      }
      head.objects.push_back(above);
      // A picture that a forced cut crosses stays whole in the head; it is not repeated on the
      // next page.
      if (!object.isText() || object.bottom() <= c + kEpsilon) continue;
      // The lines below the cut continue at the top of the next page.
      const double from = c - object.textTop;
      double first = std::numeric_limits<double>::infinity(), last = 0;
      object.forEachShownLine([&](const LineBox& line) {
        if ((line.top + line.bottom) / 2 < from) return;
        first = std::min(first, line.top);
        last = std::max(last, line.bottom);
      });
      // What remains of a box with no lines left in it is not carried over.
      if (!std::isfinite(first)) continue;
      const double gapY = pt(object.design->gapY);
      BandObject below = object;
      below.top = 0;
      // Puts the first remaining line one gap below the new top. With gap 2, text top 2 and a cut
      // at 38, the lines from 36 to 60 remain: the text top becomes -34, so the line at 36 lands
      // at 2, and the box is 28 high.
      below.textTop = gapY - first;
      below.windowTop = from;
      below.height = (last - first) + 2 * gapY;
      tail.objects.push_back(std::move(below));
    }
    // Measured from what is left rather than from the old band height, so blank space at the
    // band's end does not go to the next page.
    for (const BandObject& object : tail.objects) tail.height = std::max(tail.height, object.bottom());
    return {std::move(head), std::move(tail)};
  }

  // Each round prints the band, opens a page, or prints a head and goes on with the tail. A new
  // page clears pageHasData_, so the next round has to print or cut instead of opening yet another
  // page.
  void place(BandInstance band, bool allowSplit) {
    for (;;) {
      const double room = bottom_ - y_;
      if (band.height <= room + kEpsilon) {
        emit(band, y_);
        y_ += band.height;
        pageHasData_ = true;
        return;
      }
      // A band that may not split moves to a new page, unless even a whole page cannot hold it.
      if (!allowSplit && pageHasData_) {
        newPage();
        continue;
      }
      double cut = findCut(band, room);
      if (cut <= 0) {
        // A fresh page may have room for a clean cut, so the forced one is kept for a page that
        // holds no data yet.
        if (pageHasData_) {
          newPage();
          continue;
        }
        cut = forcedCut(band);
      }
      auto [head, tail] = split(band, cut);
      emit(head, y_);
      pageHasData_ = true;
      if (tail.objects.empty()) {
        // A forced cut can lie below the data area: with a cut at 120 and room 100, y_ advances by
        // 100 and stops at the footer.
        y_ += std::min(cut, room);
        return;
      }
      newPage();
      band = std::move(tail);
    }
  }

  // Restores what printing a band changes on the caller's data set: its controls and its row.
  class DataSetGuard {
   public:
    // The row number has to be taken before the band loop moves to the first row, so create the
    // guard ahead of it.
    explicit DataSetGuard(data::TDataSet& ds) : ds_(ds), recNo_(ds.RecNo()) { ds_.DisableControls(); }
    ~DataSetGuard() {
      // This also runs while an exception from the band is passing through, and a second one
      // leaving the destructor would end the program.
      try {
        if (recNo_ > 0 && recNo_ <= ds_.RecordCount()) ds_.SetRecNo(recNo_);
      } catch (...) {
        // The report's own error, if any, is the one worth reporting.
      }
      // Comes after the row is restored, so that attached controls wake up on the row the caller
      // left.
      ds_.EnableControls();
    }

   private:
    data::TDataSet& ds_;
    int recNo_;
  };

  void printMasterData(const Band& band) {
    data::TDataSet* ds = bound(band.dataSet);
    if (!ds->Active()) return;
    DataSetGuard guard(*ds);
    int line = 0;
    // The row stays current while its band is placed, so the header and footer of a page opened on
    // the way read that same row. The count starts at 1 again for each band.
    for (ds->First(); !ds->Eof(); ds->Next()) place(instance(band, ++line), band.allowSplit);
  }

  const EngineInput& input_;
  const layout::Layout& layout_;
  TextShaper& shaper_;
  std::vector<PreparedPage> pages_;
  std::vector<std::pair<String, std::shared_ptr<const Picture>>> pictures_;
  int pageNumber_ = 0;
  double y_ = 0;       // where the next band goes
  double bottom_ = 0;  // where the footer begins
  // True once the current page holds part of a data band; false means a new page would bring
  // nothing but another empty one.
  bool pageHasData_ = false;
};

}  // namespace

std::vector<PreparedPage> BuildPages(const EngineInput& input, TextShaper& shaper) {
  return PageBuilder(input, shaper).build();
}

}  // namespace report::render
