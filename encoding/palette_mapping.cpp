// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoding/palette_mapping.h"

#include <algorithm>
#include <cstddef>

namespace zelmor {
namespace {

// A pixel counts as masked when its alpha is below 128, so alpha 127 takes maskedIndex and alpha
// 128 is mapped by colour.
constexpr uint8_t kOpaqueAlpha = 128;

bool Masked(const uint8_t* pixel) {
  return pixel[3] < kOpaqueAlpha;
}

void MapRow(const uint8_t* src, int32_t size, const NearestIndex& nearest, uint8_t maskedIndex,
            uint8_t* dst) {
  for (int32_t x = 0; x < size; ++x, src += 4) {
    // Pixels are BGRA, so src[2], src[1] and src[0] pass red, green and blue to nearest.
    dst[x] = Masked(src) ? maskedIndex : nearest(src[2], src[1], src[0]);
  }
}

// Error is kept in sixteenths per channel: the Floyd-Steinberg weights 7, 3,
// 5 and 1 sixteenths then stay whole numbers. Rows run left to right; each
// error row has a slot of margin on both sides.
void DitherRows(const uint8_t* pixels, int32_t size, int32_t stride,
                const std::vector<RGBQUAD>& palette, const NearestIndex& nearest,
                uint8_t maskedIndex, uint8_t* out) {
  // Slot x + 1 holds pixel x, three ints per slot. The two margin slots let x - 1 at x = 0 and x +
  // 1 at the last column index without a bounds check. For example, size 16 gives 18 slots, or 54
  // ints.
  const size_t slots = (static_cast<size_t>(size) + 2) * 3;
  std::vector<int> current(slots, 0);
  std::vector<int> below(slots, 0);
  for (int32_t y = 0; y < size; ++y) {
    const uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * stride;
    const uint8_t* rowBelow = y + 1 < size ? row + stride : nullptr;
    // After the swap, below still holds the error of the row just finished, which has already been
    // read. It must be cleared before this row adds to it.
    std::fill(below.begin(), below.end(), 0);
    for (int32_t x = 0; x < size; ++x) {
      const uint8_t* p = row + 4 * static_cast<ptrdiff_t>(x);
      uint8_t& index = out[static_cast<size_t>(y) * static_cast<size_t>(size) + x];
      if (Masked(p)) {
        index = maskedIndex;
        continue;
      }
      int* carried = &current[(static_cast<size_t>(x) + 1) * 3];
      int wanted[3];
      for (int c = 0; c < 3; ++c) {
        // Rounded to nearest, halves away from zero, in integers only.
        const int e = carried[c];
        // For example, e = 24 (1.5) gives 2, e = -24 gives -2, and e = 7 gives 0.
        const int step = e >= 0 ? (e + 8) / 16 : -((-e + 8) / 16);
        wanted[c] = std::clamp(p[2 - c] + step, 0, 255);
      }
      // nearest must answer an index inside palette, because the chosen entry is read back to
      // measure the error.
      index = nearest(wanted[0], wanted[1], wanted[2]);
      const RGBQUAD& got = palette[index];
      const int error[3] = {wanted[0] - got.rgbRed, wanted[1] - got.rgbGreen,
                            wanted[2] - got.rgbBlue};
      // Each neighbour test keeps error out of masked pixels. A masked pixel's own slot is never
      // read, because it continues early.
      const bool rightOpen = x + 1 < size && !Masked(p + 4);
      const bool belowLeftOpen = rowBelow != nullptr && x > 0 && !Masked(rowBelow + 4 * (x - 1));
      const bool belowOpen = rowBelow != nullptr && !Masked(rowBelow + 4 * x);
      const bool belowRightOpen =
          rowBelow != nullptr && x + 1 < size && !Masked(rowBelow + 4 * (x + 1));
      int* under = &below[(static_cast<size_t>(x) + 1) * 3];
      for (int c = 0; c < 3; ++c) {
        if (rightOpen) carried[3 + c] += 7 * error[c];
        // under[c - 3] is slot x, which holds pixel x - 1 of the row below.
        if (belowLeftOpen) under[c - 3] += 3 * error[c];
        if (belowOpen) under[c] += 5 * error[c];
        if (belowRightOpen) under[3 + c] += error[c];
      }
    }
    // The error gathered for the next row becomes its carried error.
    std::swap(current, below);
  }
}

}  // namespace

std::vector<uint8_t> MapToPalette(const uint8_t* pixels, int32_t size, int32_t stride,
                                  const std::vector<RGBQUAD>& palette,
                                  const NearestIndex& nearest, uint8_t maskedIndex,
                                  DitherKind dither) {
  // Both paths write every byte of indices.
  std::vector<uint8_t> indices(static_cast<size_t>(size) * static_cast<size_t>(size));
  if (dither == DitherKind::kFloydSteinberg) {
    DitherRows(pixels, size, stride, palette, nearest, maskedIndex, indices.data());
  } else {
    for (int32_t y = 0; y < size; ++y) {
      MapRow(pixels + static_cast<ptrdiff_t>(y) * stride, size, nearest, maskedIndex,
             indices.data() + static_cast<size_t>(y) * static_cast<size_t>(size));
    }
  }
  return indices;
}

}  // namespace zelmor
