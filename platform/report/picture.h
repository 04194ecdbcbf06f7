#pragma once
// An image read from an image field's bytes (PNG or BMP), kept as a cairo surface so that every
// page that shows it shares one copy in the PDF.
#include <memory>
#include <string_view>

struct _cairo_surface;

namespace report::render {

class Picture {
 public:
  // nullptr when the bytes are neither a readable PNG nor a readable BMP.
  static std::shared_ptr<const Picture> FromBytes(std::string_view bytes);

  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  ~Picture();

  _cairo_surface* Surface() const { return surface_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  explicit Picture(_cairo_surface* surface);
  _cairo_surface* surface_;
  int width_, height_;
};

}  // namespace report::render
