// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

#include "image/bitmap.h"

namespace zelmor {

// An ICO or CUR image block decoded as Windows and browsers show it, which
// differs from the overlay engine's own rules (DecodeIconEntry):
// - a PNG stream (the same test of its first bytes) as stored;
// - 32 bits: the alpha channel when any alpha byte is not 0, the AND mask
//   ignored; otherwise the AND mask alone (all-zero alpha means no alpha);
// - 1, 2, 4, 8, 16 and 24 bits: the palette or colour, transparent where the
//   AND bit is set (a mask cut off by the block's end leaves pixels opaque).
// Nothing when the block does not decode. Needs a live ImagingSession for PNG.
std::optional<Bitmap> DecodeIconEntryAsShown(const uint8_t* entry, uint32_t size);

// The bitmap half of DecodeIconEntryAsShown.
std::optional<Bitmap> DecodeBitmapEntryAsShown(const uint8_t* entry, uint32_t size);

}  // namespace zelmor
