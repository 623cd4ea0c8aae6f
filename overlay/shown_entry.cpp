// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/shown_entry.h"

#include <cstddef>
#include <new>

#include "overlay/bitmap_entry_layout.h"
#include "overlay/decode_icon_entry.h"
#include "platform/qt_image_reader.h"

namespace zelmor {
namespace {

// Windows takes a 32-bit entry's alpha only when some alpha byte is not 0.
bool AnyAlpha(const uint8_t* entry, const BitmapEntryLayout& layout) {
  // Row reads need no bounds test because ReadBitmapEntryLayout already refused blocks whose XOR
  // rows overrun `size`. The 4-byte stride holds only for 32-bit rows, which the caller
  // guarantees.
  for (int32_t r = 0; r < layout.height; ++r) {
    const uint8_t* row = entry + layout.xorStart + static_cast<uint64_t>(r) * layout.xorRowBytes;
    for (int32_t x = 0; x < layout.width; ++x) {
      if (row[4 * static_cast<ptrdiff_t>(x) + 3] != 0) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<Bitmap> DecodeBitmapEntryAsShown(const uint8_t* entry, uint32_t size) {
  const std::optional<BitmapEntryLayout> layout = ReadBitmapEntryLayout(entry, size);
  if (!layout) {
    return std::nullopt;
  }
  std::optional<Bitmap> bitmap;
  try {
    bitmap.emplace(layout->width, layout->height);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  const DibPalette colours = BitmapEntryColours(entry, *layout);
  const bool alpha = layout->bitCount == 32 && AnyAlpha(entry, *layout);
  for (int32_t y = 0; y < layout->height; ++y) {
    // Stored rows run bottom-up, so output row y reads stored row height-1-y. For example, with
    // height 16, row 0 reads stored row 15.
    const uint64_t r = static_cast<uint64_t>(layout->height - 1 - y);
    uint8_t* dst = bitmap->row(y);
    // Passes `indexed2` as true, reading 2-bit pixels in full rather than as the overlay engine
    // does.
    DecodeBitmapEntryRow(entry, *layout, colours, r, true, dst);
    // Decoded 32-bit alpha is kept as is, and the AND mask is not consulted.
    if (alpha) {
      continue;
    }
    // A set AND bit gives alpha 0. A bit past the block's end reads as unset, leaving the pixel
    // opaque.
    for (int32_t x = 0; x < layout->width; ++x) {
      dst[4 * static_cast<ptrdiff_t>(x) + 3] =
          BitmapEntryMasked(entry, size, *layout, r, x) ? 0 : 255;
    }
  }
  return bitmap;
}

std::optional<Bitmap> DecodeIconEntryAsShown(const uint8_t* entry, uint32_t size) {
  // The same first-bytes test DecodeIconEntry uses, so both take the same blocks as PNG.
  if (DescribeIconEntry(entry, size).png) {
    return DecodePngBytes(entry, size);
  }
  return DecodeBitmapEntryAsShown(entry, size);
}

}  // namespace zelmor
