// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/extract/extract_fixtures.h"

#include <algorithm>
#include <cmath>

#include "encoding/ico_format.h"

namespace zelmor::testing {

// Pixels are stored row by row, four bytes each, with no padding between rows, so the stride is
// size * 4.
std::vector<uint8_t> SoftDisc(int32_t size, uint32_t seed) {
  std::vector<uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
  const double centre = (size - 1) / 2.0;
  for (int32_t y = 0; y < size; ++y) {
    for (int32_t x = 0; x < size; ++x) {
      // r is the distance from the centre divided by half the size. Alpha is full up to r = 2/3
      // and falls to 0 at r = 1. For size 16 the centre is 7.5, and pixel (0, 7) has r ≈ 0.94, so
      // its alpha is lround(0.181 * 255) = 46.
      const double r = std::hypot(x - centre, y - centre) / (size / 2.0);
      const double a = std::clamp((1.0 - r) * 3.0, 0.0, 1.0);
      uint8_t* p = &pixels[(static_cast<std::size_t>(y) * size + x) * 4];
      p[0] = static_cast<uint8_t>(158 + seed);
      // The casts keep the low eight bits, so on large sizes the channels wrap. For example, x =
      // 100 gives 308, which is stored as 52.
      p[1] = static_cast<uint8_t>(8 + 3 * x);
      p[2] = static_cast<uint8_t>(89 + 5 * y);
      p[3] = static_cast<uint8_t>(std::lround(a * 255));
    }
  }
  return pixels;
}

std::vector<uint8_t> SoftIcon(const std::vector<int32_t>& sizes, int bits, uint32_t seed) {
  std::vector<IconImageData> images;
  for (const int32_t size : sizes) {
    const std::vector<uint8_t> pixels = SoftDisc(size, seed);
    // Entries follow the order of `sizes`. Each is encoded from its own SoftDisc with the matching
    // stride of size * 4.
    images.push_back(EncodeIconImage(pixels.data(), size, size * 4, bits));
  }
  return BuildIconFile(images, bits);
}

}  // namespace zelmor::testing
