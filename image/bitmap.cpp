// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/bitmap.h"

#include <new>
#include <stdexcept>

namespace zelmor {

// The stride is checked before the multiplication so it fits int32. Example: width 600000000 gives
// stride 2400000000, over INT32_MAX, so bad_alloc before any allocation.
Bitmap::Bitmap(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) {
    throw std::invalid_argument("Bitmap: width and height must be positive");
  }
  const uint64_t stride = uint64_t{4} * static_cast<uint64_t>(width);
  if (stride > INT32_MAX) {
    throw std::bad_alloc();
  }
  const uint64_t bytes = stride * static_cast<uint64_t>(height);
  if (bytes > kMaxBitmapBytes) {
    throw std::bad_alloc();
  }
  // The trailing () zero-fills the array, which is why a new bitmap is fully transparent; the
  // array deleter matches new[].
  pixels_ = std::shared_ptr<uint8_t>(new uint8_t[bytes](), std::default_delete<uint8_t[]>());
  width_ = width;
  height_ = height;
  stride_ = static_cast<int32_t>(stride);
}

// 4 * width is widened to 64 bits so a huge width cannot wrap. The size of the adopted memory is
// not checked against height * stride.
Bitmap::Bitmap(int32_t width, int32_t height, int32_t stride, std::shared_ptr<uint8_t> pixels)
    : width_(width), height_(height), stride_(stride), pixels_(std::move(pixels)) {
  if (width <= 0 || height <= 0 || stride < 4 * static_cast<int64_t>(width) || !pixels_) {
    throw std::invalid_argument("Bitmap: bad geometry or no pixels");
  }
}

// 64-bit sums keep x + w from wrapping past INT32_MAX.
Bitmap Bitmap::Region(int32_t x, int32_t y, int32_t w, int32_t h) const {
  if (empty() || x < 0 || y < 0 || w <= 0 || h <= 0 || int64_t{x} + w > width_ ||
      int64_t{y} + h > height_) {
    throw std::invalid_argument("Bitmap: region outside the bitmap");
  }
  const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(y) * stride_ + std::ptrdiff_t{4} * x;
  // Aliasing shared_ptr: it shares ownership with pixels_ but points at the region's first pixel,
  // and the parent stride is kept. Example: x 2, y 3, stride 40 gives offset 128.
  return Bitmap(w, h, stride_, std::shared_ptr<uint8_t>(pixels_, pixels_.get() + offset));
}

}  // namespace zelmor
