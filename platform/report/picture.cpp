/*
 * Turns PNG or BMP bytes into a cairo image surface held by a shared, read-only Picture. The first
 * bytes choose the decoder; a decoder that cannot read the image returns null, and FromBytes
 * passes that on as a null pointer. The Picture owns its surface and destroys it.
 */
#include "platform/report/picture.h"

#include <cairo.h>

#include <cstring>

#include "platform/report/bmp_image.h"

namespace report::render {
namespace {

struct ByteSource {
  std::string_view bytes;
  std::size_t at = 0;
};

cairo_status_t readBytes(void* closure, unsigned char* data, unsigned int length) {
  auto* source = static_cast<ByteSource*>(closure);
  // The position never passes the end, so the subtraction cannot wrap. A request for more than is
  // left fails without copying anything.
  if (source->bytes.size() - source->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, source->bytes.data() + source->at, length);
  source->at += length;
  return CAIRO_STATUS_SUCCESS;
}

cairo_surface_t* readPng(std::string_view bytes) {
  ByteSource source{bytes};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readBytes, &source);
  // cairo returns a surface in an error state rather than null, so the status decides, and even
  // that surface is destroyed.
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) return surface;
  cairo_surface_destroy(surface);
  return nullptr;
}

cairo_surface_t* readBmp(std::string_view bytes) {
  const auto image = DecodeBmp(bytes);
  if (!image) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image->width, image->height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Copied row by row because cairo chooses the stride: each row starts at a multiple of it,
  // whatever the width.
  for (int row = 0; row < image->height; ++row)
    std::memcpy(data + static_cast<std::ptrdiff_t>(row) * stride,
                &image->pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(image->width)],
                static_cast<std::size_t>(image->width) * 4);
  // Tells cairo that the pixels were changed behind its back; the flush above is its counterpart
  // before direct access.
  cairo_surface_mark_dirty(surface);
  return surface;
}

}  // namespace

std::shared_ptr<const Picture> Picture::FromBytes(std::string_view bytes) {
  static constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
  cairo_surface_t* surface = nullptr;
  // substr stops at the end, so input shorter than the signature simply does not match.
  if (bytes.substr(0, kPngSignature.size()) == kPngSignature) {
    surface = readPng(bytes);
  } else if (bytes.substr(0, 2) == "BM") {
    surface = readBmp(bytes);
  }
  if (surface == nullptr) return nullptr;
  return std::shared_ptr<const Picture>(new Picture(surface));
}

Picture::Picture(cairo_surface_t* surface)
    : surface_(surface),
      width_(cairo_image_surface_get_width(surface)),
      height_(cairo_image_surface_get_height(surface)) {}

Picture::~Picture() { cairo_surface_destroy(surface_); }

}  // namespace report::render
