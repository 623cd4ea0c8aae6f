// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zelmor {

// The most pixels a picture may have: 16384 x 16384 in every build people use.
// Fuzz builds set a much smaller figure, so that inputs declaring huge
// pictures cost a small allocation and the fuzzers explore rather than scale.
#ifndef ZELMOR_MAX_PICTURE_PIXELS
#define ZELMOR_MAX_PICTURE_PIXELS (uint64_t{16384} * 16384)
#endif
inline constexpr uint64_t kMaxPicturePixels = ZELMOR_MAX_PICTURE_PIXELS;

// No bitmap may hold more pixel bytes than this: kMaxPicturePixels at 4 bytes
// a pixel. Untrusted sizes are checked against it before anything is allocated.
inline constexpr uint64_t kMaxBitmapBytes = kMaxPicturePixels * 4;

// No decoded picture may need more than this many bytes of pixels; a picture of
// kMaxPicturePixels at 4 bytes a pixel is exactly this large.
inline constexpr uint64_t kMaxDecodedImageBytes = kMaxBitmapBytes;

// A 32-bit picture as the engines see it: bytes blue, green, red, alpha per
// pixel, straight (not premultiplied) alpha, rows top-down `stride` bytes apart.
// The pixel memory may belong to another object (a decoded image of the
// imaging layer); the Bitmap keeps that owner alive.
class Bitmap {
 public:
  Bitmap() = default;
  // A width x height bitmap whose every byte is 0 (fully transparent).
  // Throws std::invalid_argument for a non-positive side and std::bad_alloc
  // when the pixels cannot be had or would pass kMaxBitmapBytes.
  Bitmap(int32_t width, int32_t height);
  // Adopts pixel memory kept alive by `owner`.
  Bitmap(int32_t width, int32_t height, int32_t stride, std::shared_ptr<uint8_t> pixels);

  Bitmap(Bitmap&&) noexcept = default;
  Bitmap& operator=(Bitmap&&) noexcept = default;
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  // The w x h rectangle at (x, y), sharing this bitmap's pixels and keeping
  // them alive. Throws std::invalid_argument for a rectangle not inside it.
  Bitmap Region(int32_t x, int32_t y, int32_t w, int32_t h) const;

  bool empty() const { return pixels_ == nullptr; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t stride() const { return stride_; }
  uint8_t* data() { return pixels_.get(); }
  const uint8_t* data() const { return pixels_.get(); }
  uint8_t* row(int32_t y) { return pixels_.get() + static_cast<std::ptrdiff_t>(y) * stride_; }
  const uint8_t* row(int32_t y) const {
    return pixels_.get() + static_cast<std::ptrdiff_t>(y) * stride_;
  }

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t stride_ = 0;
  std::shared_ptr<uint8_t> pixels_;
};

}  // namespace zelmor
