// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/bitmap.h"

namespace zelmor {

// One entry of an icon or cursor file, as Windows shows it.
struct ShownEntry {
  uint16_t bits = 0;  // a bitmap's biBitCount, a PNG's depth times channels
  Bitmap picture;
};

// True when `bytes` start like an icon (type 1) or cursor (type 2) file.
bool LooksLikeIconFile(std::span<const uint8_t> bytes);

// Every entry of the ICO or CUR file held in `bytes`, in directory order,
// decoded by DecodeIconEntryAsShown. On a fault (no entries, a directory or
// entry past the end, an entry that does not decode, pictures adding up to
// more than kMaxPicturePixels) sets `error` to a
// sentence and returns nothing. Needs a live ImagingSession.
std::vector<ShownEntry> ReadShownEntries(std::span<const uint8_t> bytes, std::string& error);

}  // namespace zelmor
