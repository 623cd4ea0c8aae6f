// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/shown_entries.h"

#include <optional>

#include "bytes/little_endian.h"
#include "overlay/decode_icon_entry.h"
#include "overlay/ico_reader.h"
#include "overlay/shown_entry.h"

namespace zelmor {

bool LooksLikeIconFile(std::span<const uint8_t> bytes) {
  if (bytes.size() < kIcoHeaderBytes || ReadU16(bytes.data()) != 0) {
    return false;
  }
  const uint16_t type = ReadU16(bytes.data() + 2);
  return type == 1 || type == 2;
}

std::vector<ShownEntry> ReadShownEntries(std::span<const uint8_t> bytes, std::string& error) {
  error.clear();
  if (!LooksLikeIconFile(bytes)) {
    error = "Not an icon or cursor file.";
    return {};
  }
  const uint16_t count = ReadU16(bytes.data() + 4);
  if (count == 0) {
    error = "The file holds no images.";
    return {};
  }
  if (kIcoHeaderBytes + kIcoDirEntryBytes * count > bytes.size()) {
    error = "The file's directory of " + std::to_string(count) + " entries runs past its end.";
    return {};
  }
  std::vector<ShownEntry> entries;
  uint64_t pixels = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const IcoDirEntry dir = ReadIcoDirEntry(bytes, i);
    const std::optional<std::span<const uint8_t>> block = IconEntryBytes(bytes, dir);
    if (!block) {
      error = "Entry " + std::to_string(i) + " reaches past the end of the file.";
      return {};
    }
    const uint32_t size = static_cast<uint32_t>(block->size());
    std::optional<Bitmap> picture = DecodeIconEntryAsShown(block->data(), size);
    const IconEntryForm form = DescribeIconEntry(block->data(), size);
    if (!picture || !form.bits) {
      error = "Entry " + std::to_string(i) + " does not decode.";
      return {};
    }
    // Entries may share one block; together they may hold no more than one
    // picture at the imaging limit.
    pixels += uint64_t(static_cast<uint32_t>(picture->width())) *
              static_cast<uint32_t>(picture->height());
    if (pixels > kMaxPicturePixels) {
      error = "The file's images add up to more than " + std::to_string(kMaxPicturePixels) +
              " pixels.";
      return {};
    }
    entries.push_back({*form.bits, std::move(*picture)});
  }
  return entries;
}

}  // namespace zelmor
