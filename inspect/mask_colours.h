// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

namespace zelmor {

// What a bitmap block's mask and colours mean to Windows, which draws
// (background AND mask) XOR colour, and takes a 32-bit block's alpha only
// when some alpha byte is not 0.
struct MaskColours {
  uint16_t bits = 0;
  // Below 32 bits: masked pixels whose colour is not black, and the first of
  // them (top-down, left to right) with its colour as red, green, blue.
  uint64_t maskedNotBlack = 0;
  int32_t firstX = 0;
  int32_t firstY = 0;
  uint8_t firstRgb[3] = {0, 0, 0};
  // At 32 bits: every alpha byte is 0.
  bool alphaAllZero = false;
};

// Nothing when the block is not a bitmap that decodes.
std::optional<MaskColours> ReadMaskColours(const uint8_t* entry, uint32_t size);

}  // namespace zelmor
