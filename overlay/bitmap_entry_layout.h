// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

#include "decode/dib_rows.h"

namespace zelmor {

// Where the parts of an ICO bitmap block lie, as byte offsets from its start:
// the header taken as 40 bytes, the palette, then the XOR and AND rows, both
// bottom-up.
struct BitmapEntryLayout {
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bitCount = 0;
  uint64_t paletteCount = 0;
  uint64_t xorStart = 0;
  uint64_t xorRowBytes = 0;
  uint64_t andStart = 0;
  uint64_t andRowBytes = 0;
};

// Nothing when the block is shorter than its header, its sides are not
// positive, its depth is 0, its picture would pass the imaging limit, or its
// palette and XOR rows do not fit in `size` bytes.
std::optional<BitmapEntryLayout> ReadBitmapEntryLayout(const uint8_t* entry, uint32_t size);

// Every index a pixel of 8 bits or fewer can hold mapped to its colour
// (opaque); an index at or past the palette's end is black.
DibPalette BitmapEntryColours(const uint8_t* entry, const BitmapEntryLayout& layout);

// Stored row `r` (0 = bottom) of the XOR bitmap as BGRA: alpha 255 except
// where a 32-bit row stores its own. Depths 1, 2, 4 and 8 (`indexed2` false
// leaves 2 bits out, as the overlay engine reads them), 16 (5-5-5), 24 and 32
// are read; any other depth comes out black and opaque.
void DecodeBitmapEntryRow(const uint8_t* entry, const BitmapEntryLayout& layout,
                          const DibPalette& colours, uint64_t r, bool indexed2, uint8_t* dst);

// Whether pixel `x` of stored row `r` has its AND bit set; false when that
// bit lies past the block's `size` bytes.
bool BitmapEntryMasked(const uint8_t* entry, uint32_t size, const BitmapEntryLayout& layout,
                       uint64_t r, int32_t x);

}  // namespace zelmor
