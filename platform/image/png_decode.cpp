/*
 * Turns compiled-in PNG bytes into tightly packed RGBA. The container is checked first, the bytes
 * go to a GdkPixbuf loader in one write, and the loader's pixbuf is converted and copied row by
 * row into an Image that outlives the loader.
 */
#include "platform/image/png_decode.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <memory>

#include "platform/glib/owned.h"
#include "platform/image/png_container.h"

namespace platform::image {

namespace {

using LoaderPtr = glib::GObjectRef<GdkPixbufLoader>;
using PixbufPtr = glib::GObjectRef<GdkPixbuf>;
using glib::GErrorPtr;

constexpr int kBitsPerSample = 8;

// Any pixbuf (with or without alpha) as tightly packed RGBA rows.
std::optional<Image> to_rgba(GdkPixbuf* source) {
  // add_alpha returns a new pixbuf with an alpha channel (an opaque one when the source had none),
  // so the checks below see the same layout whether or not the source had alpha.
  const auto with_alpha = PixbufPtr::adopt(gdk_pixbuf_add_alpha(source, FALSE, 0, 0, 0));
  if (!with_alpha || gdk_pixbuf_get_colorspace(with_alpha.get()) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(with_alpha.get()) != kBitsPerSample ||
      gdk_pixbuf_get_n_channels(with_alpha.get()) != static_cast<int>(kBytesPerPixel)) {
    return std::nullopt;
  }
  const int width = gdk_pixbuf_get_width(with_alpha.get());
  const int height = gdk_pixbuf_get_height(with_alpha.get());
  if (width < 1 || height < 1) {
    return std::nullopt;
  }
  const int stride = gdk_pixbuf_get_rowstride(with_alpha.get());
  const guint8* pixels = gdk_pixbuf_read_pixels(with_alpha.get());
  const std::size_t row_bytes = static_cast<std::size_t>(width) * kBytesPerPixel;

  Image image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  image.rgba.resize(row_bytes * static_cast<std::size_t>(height));
  // Rows are copied one at a time because the rowstride may include padding beyond width ×
  // kBytesPerPixel bytes, and the Image keeps none.
  for (int row = 0; row < height; ++row) {
    std::memcpy(image.rgba.data() + row_bytes * static_cast<std::size_t>(row),
                pixels + static_cast<std::ptrdiff_t>(stride) * row, row_bytes);
  }
  return image;
}

}  // namespace

std::optional<Image> decode_rgba(std::span<const std::uint8_t> bytes) {
  if (!is_complete_png(bytes)) {
    return std::nullopt;
  }
  const auto loader = LoaderPtr::adopt(gdk_pixbuf_loader_new());
  GError* raw_error = nullptr;
  const bool written = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), &raw_error);
  GErrorPtr write_error(raw_error);
  // A GError out-parameter must be null before it is passed to another call.
  raw_error = nullptr;
  // Closing is required even after a failed write, to release the loader's state.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), &raw_error);
  GErrorPtr close_error(raw_error);
  if (!written || !closed) {
    return std::nullopt;
  }
  // It is not released here; to_rgba copies the pixels before the loader is dropped.
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  if (pixbuf == nullptr) {
    return std::nullopt;
  }
  return to_rgba(pixbuf);
}

}  // namespace platform::image
