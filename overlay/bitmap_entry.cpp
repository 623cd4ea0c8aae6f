// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/bitmap_entry.h"

#include <new>

#include "image/bitmap.h"
#include "overlay/bitmap_entry_layout.h"

namespace zelmor {

std::optional<Bitmap> DecodeBitmapEntry(const uint8_t* entry, uint32_t size) {
  const std::optional<BitmapEntryLayout> layout = ReadBitmapEntryLayout(entry, size);
  if (!layout) {
    return std::nullopt;
  }
  std::optional<Bitmap> bitmap;
  try {
    // An allocation failure is reported like a malformed block, as nothing, rather than thrown to
    // the caller.
    bitmap.emplace(layout->width, layout->height);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  const DibPalette colours = BitmapEntryColours(entry, *layout);
  for (int32_t y = 0; y < layout->height; ++y) {
    // Rows are stored bottom-up.
    const uint64_t r = static_cast<uint64_t>(layout->height - 1 - y);
    uint8_t* dst = bitmap->row(y);
    // Passing false leaves 2-bit rows black and opaque, which is how the overlay engine draws
    // them.
    DecodeBitmapEntryRow(entry, *layout, colours, r, false, dst);
    // A set mask bit makes the pixel transparent at every depth, 32 included.
    for (int32_t x = 0; x < layout->width; ++x) {
      // The mask check is bounded by `size`, so pixels past a cut-short AND mask keep the alpha
      // set by the row decode.
      if (BitmapEntryMasked(entry, size, *layout, r, x)) {
        dst[4 * static_cast<ptrdiff_t>(x) + 3] = 0;
      }
    }
  }
  return bitmap;
}

}  // namespace zelmor
