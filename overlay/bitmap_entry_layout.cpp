// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/bitmap_entry_layout.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "bytes/little_endian.h"
#include "image/bitmap.h"

namespace zelmor {
namespace {

// The header is always taken as 40 bytes; its own size field is not read, so the palette always
// starts at byte 40.
constexpr uint32_t kHeaderBytes = 40;

// A 5-bit channel spread over 8 bits so that 31 becomes 255.
uint8_t Widen5(uint32_t v) {
  // For example, 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
  return static_cast<uint8_t>((v << 3) | (v >> 2));
}

void PutColour(uint8_t* px, const std::array<uint8_t, 4>& c) {
  std::copy(c.begin(), c.end(), px);
}

}  // namespace

std::optional<BitmapEntryLayout> ReadBitmapEntryLayout(const uint8_t* entry, uint32_t size) {
  if (size < kHeaderBytes) {
    return std::nullopt;
  }
  BitmapEntryLayout layout;
  layout.width = ReadS32(entry + 4);
  // The stored height counts the XOR rows and the AND rows together.
  layout.height = ReadS32(entry + 8) / 2;
  layout.bitCount = ReadU16(entry + 14);
  if (layout.width <= 0 || layout.height <= 0 || layout.bitCount == 0) {
    return std::nullopt;
  }
  const uint64_t width = static_cast<uint64_t>(layout.width);
  const uint64_t height = static_cast<uint64_t>(layout.height);
  // The product is formed in 64 bits, so large positive sides cannot wrap before they are compared
  // with the limit.
  if (width * height * 4 > kMaxDecodedImageBytes) {
    return std::nullopt;
  }
  if (layout.bitCount <= 8) {
    const uint32_t used = ReadU32(entry + 32);
    // A used-colour count of 0 means the full 2^depth palette (16 entries at 4 bits); a nonzero
    // count is taken as written.
    layout.paletteCount = used != 0 ? used : uint64_t{1} << layout.bitCount;
  }
  layout.xorStart = kHeaderBytes + 4 * layout.paletteCount;
  // Rows are padded to whole 32-bit words. For example, a 24-bit row 3 pixels wide is 72 bits,
  // which becomes (72+31)/32*4 = 12 bytes.
  layout.xorRowBytes = (layout.bitCount * width + 31) / 32 * 4;
  // With width x height at most 2^28 pixels and a depth below 2^16, the XOR
  // bitmap's length stays far inside 64 bits.
  layout.andStart = layout.xorStart + height * layout.xorRowBytes;
  // The AND mask has one bit per pixel, padded the same way, so width 32 gives 4 bytes and width
  // 48 gives 8.
  layout.andRowBytes = (width + 31) / 32 * 4;
  // Only the header, palette and XOR rows must fit; the AND mask may be cut short because
  // BitmapEntryMasked checks each byte against `size`.
  if (layout.andStart > size) {
    return std::nullopt;
  }
  return layout;
}

DibPalette BitmapEntryColours(const uint8_t* entry, const BitmapEntryLayout& layout) {
  DibPalette table{};
  // Palette entries past the table's length are ignored. The reads stay in bounds because the
  // palette ends at xorStart, and ReadBitmapEntryLayout kept that no greater than andStart, which
  // it kept within `size`.
  for (uint64_t i = 0; i < layout.paletteCount && i < table.size(); ++i) {
    const uint8_t* quad = entry + kHeaderBytes + 4 * i;
    // Each quad is stored as blue, green, red and a reserved byte; the first three are kept in
    // that order and alpha is forced to 255.
    table[i] = {quad[0], quad[1], quad[2], 255};
  }
  // Indices beyond the palette come out black and opaque.
  for (uint64_t i = layout.paletteCount; i < table.size(); ++i) {
    table[i] = {0, 0, 0, 255};
  }
  return table;
}

void DecodeBitmapEntryRow(const uint8_t* entry, const BitmapEntryLayout& layout,
                          const DibPalette& colours, uint64_t r, bool indexed2, uint8_t* dst) {
  const uint8_t* src = entry + layout.xorStart + r * layout.xorRowBytes;
  const int32_t width = layout.width;
  switch (layout.bitCount) {
    case 32:
      // 32-bit rows are copied whole, alpha byte included.
      std::copy(src, src + 4 * static_cast<std::ptrdiff_t>(width), dst);
      return;
    case 24:
      UnpackBgrPixels(src, width, dst);
      return;
    case 16:
      // 5-5-5 with the top bit unused.
      for (int32_t x = 0; x < width; ++x, src += 2, dst += 4) {
        const uint32_t v = ReadU16(src);
        // Blue sits in the low five bits, so the output stays in the same blue, green, red, alpha
        // order as the other depths.
        PutColour(dst, {Widen5(v & 0x1F), Widen5((v >> 5) & 0x1F), Widen5((v >> 10) & 0x1F), 255});
      }
      return;
    case 2:
      // Without `indexed2`, 2-bit rows break out to the black fill below.
      if (!indexed2) break;
      [[fallthrough]];
    case 8:
    case 4:
    case 1:
      UnpackIndexedPixels(src, layout.bitCount, width, colours, dst);
      return;
    default:
      break;
  }
  // Depths this decoder does not read come out black and opaque.
  for (int32_t x = 0; x < width; ++x, dst += 4) {
    PutColour(dst, {0, 0, 0, 255});
  }
}

bool BitmapEntryMasked(const uint8_t* entry, uint32_t size, const BitmapEntryLayout& layout,
                       uint64_t r, int32_t x) {
  // Each mask byte covers eight pixels, most significant bit first; for example, x = 9 reads byte
  // 1 under bit 0x40.
  const uint64_t at = layout.andStart + r * layout.andRowBytes + static_cast<uint64_t>(x / 8);
  // A mask byte past the end of the block counts as unmasked.
  return at < size && (entry[at] & (0x80 >> (x % 8))) != 0;
}

}  // namespace zelmor
