// SPDX-License-Identifier: GPL-3.0-or-later
#include "inspect/mask_colours.h"

#include <cstddef>
#include <vector>

#include "overlay/bitmap_entry_layout.h"

namespace zelmor {

std::optional<MaskColours> ReadMaskColours(const uint8_t* entry, uint32_t size) {
  const std::optional<BitmapEntryLayout> layout = ReadBitmapEntryLayout(entry, size);
  if (!layout) {
    return std::nullopt;
  }
  MaskColours result;
  result.bits = layout->bitCount;
  const DibPalette colours = BitmapEntryColours(entry, *layout);
  std::vector<uint8_t> row(static_cast<size_t>(layout->width) * 4);
  // The flag starts true only for 32-bit blocks, and any nonzero alpha byte clears it for good.
  result.alphaAllZero = layout->bitCount == 32;
  for (int32_t y = 0; y < layout->height; ++y) {
    const uint64_t r = static_cast<uint64_t>(layout->height - 1 - y);
    // Passing true makes 2-bit rows decode through the palette, so their colours can be checked
    // too.
    DecodeBitmapEntryRow(entry, *layout, colours, r, true, row.data());
    for (int32_t x = 0; x < layout->width; ++x) {
      const uint8_t* px = row.data() + 4 * static_cast<ptrdiff_t>(x);
      if (layout->bitCount == 32) {
        result.alphaAllZero = result.alphaAllZero && px[3] == 0;
        continue;
      }
      // Black under a set mask bit leaves the background unchanged (XOR with 0), and unmasked
      // pixels are drawn normally; only masked non-black pixels count.
      if ((px[0] | px[1] | px[2]) == 0 || !BitmapEntryMasked(entry, size, *layout, r, x)) {
        continue;
      }
      // The counter is tested before it is incremented, so only the first hit is recorded.
      if (result.maskedNotBlack++ == 0) {
        result.firstX = x;
        result.firstY = y;
        // The row is in blue, green, red, alpha order; it is reversed here into red, green, blue.
        result.firstRgb[0] = px[2];
        result.firstRgb[1] = px[1];
        result.firstRgb[2] = px[0];
      }
    }
  }
  return result;
}

}  // namespace zelmor
