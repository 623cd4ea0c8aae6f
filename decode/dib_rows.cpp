// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/dib_rows.h"

#include <algorithm>
#include <cstddef>

namespace zelmor {

// Eight-bit pixels are whole bytes, so each one indexes the palette directly; smaller depths share
// bytes and are pulled out by shift and mask.
void UnpackIndexedPixels(const uint8_t* src, uint16_t bitCount, int64_t count,
                         const DibPalette& colours, uint8_t* dst) {
  if (bitCount == 8) {
    for (int64_t x = 0; x < count; ++x, dst += 4) {
      std::copy_n(colours[src[x]].begin(), 4, dst);
    }
    return;
  }
  // Pixels of 1, 2 or 4 bits, several to a byte, the first in the high bits.
  const unsigned perByte = 8u / bitCount;
  const unsigned mask = (1u << bitCount) - 1;
  for (int64_t x = 0; x < count; ++x, dst += 4) {
    const uint8_t byte = src[x / perByte];
    // For 4-bit pixels perByte is 2 and mask is 15, so pixel 3 reads byte 1 with shift 8 - 4 * 2 =
    // 0 (its low nibble), and pixel 2 gets shift 4 (the high nibble).
    const unsigned shift = 8 - bitCount * (static_cast<unsigned>(x % perByte) + 1);
    std::copy_n(colours[(byte >> shift) & mask].begin(), 4, dst);
  }
}

void UnpackBgrPixels(const uint8_t* src, int64_t count, uint8_t* dst) {
  for (int64_t x = 0; x < count; ++x, src += 3, dst += 4) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
    dst[3] = 255;
  }
}

}  // namespace zelmor
