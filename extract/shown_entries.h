// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zelmor {

// One entry of an icon or cursor file, as Windows shows it, as an RGBA PNG
// stream (EncodePngStream).
struct ShownEntry {
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bits = 0;  // a bitmap's biBitCount, a PNG's depth times channels
  std::vector<uint8_t> png;
};

// True when `bytes` start like an icon (type 1) or cursor (type 2) file.
bool LooksLikeIconFile(std::span<const uint8_t> bytes);

// Every entry of the ICO or CUR file held in `bytes`, in directory order,
// decoded by DecodeIconEntryAsShown, one at a time. On a fault (no entries, a
// directory or entry past the end, an entry that does not decode, pictures
// whose headers add up to more than kMaxPicturePixels, checked before any is
// decoded) sets `error` to a
// sentence and returns nothing. Needs a live ImagingSession.
std::vector<ShownEntry> ReadShownEntries(std::span<const uint8_t> bytes, std::string& error);

}  // namespace zelmor
