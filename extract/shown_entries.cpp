// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/shown_entries.h"

#include <optional>

#include "bytes/little_endian.h"
#include "encoding/png_stream.h"
#include "image/bitmap.h"
#include "overlay/decode_icon_entry.h"
#include "overlay/ico_reader.h"
#include "overlay/shown_entry.h"

namespace zelmor {

namespace {

// PNG stores its dimensions big-endian.
uint32_t ReadU32BigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The pixels a block's header announces, which is what decoding it costs;
// 0 for a block too short to say, which cannot decode.
uint64_t DeclaredPixels(std::span<const uint8_t> block) {
  const uint32_t size = static_cast<uint32_t>(block.size());
  if (DescribeIconEntry(block.data(), size).png) {
    // A PNG's IHDR width and height sit at bytes 16 and 20, after the 8-byte signature and the
    // chunk's length and type. Reading both needs 24 bytes.
    return size >= 24
               ? uint64_t{ReadU32BigEndian(block.data() + 16)} * ReadU32BigEndian(block.data() + 20)
               : 0;
  }
  if (size < 16) {
    return 0;
  }
  // A bitmap header's height covers the colour rows and the mask rows together, hence the halving.
  // A header of 32 by 64 counts 32*32 = 1024 pixels. A dimension that is not positive counts as 0.
  const int32_t width = ReadS32(block.data() + 4);
  const int32_t height = ReadS32(block.data() + 8) / 2;
  return width > 0 && height > 0
             ? uint64_t(static_cast<uint32_t>(width)) * static_cast<uint32_t>(height)
             : 0;
}

}  // namespace

bool LooksLikeIconFile(std::span<const uint8_t> bytes) {
  // A file must begin with a reserved field of 0, followed by type 1 (icon) or 2 (cursor).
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
  // The whole directory must fit before any of its entries is read.
  if (kIcoHeaderBytes + kIcoDirEntryBytes * count > bytes.size()) {
    error = "The file's directory of " + std::to_string(count) + " entries runs past its end.";
    return {};
  }
  std::vector<ShownEntry> entries;
  std::vector<std::span<const uint8_t>> blocks;
  uint64_t pixels = 0;
  // The first pass only locates blocks and sums their declared pixels. An oversized file therefore
  // fails before anything is decoded.
  for (uint32_t i = 0; i < count; ++i) {
    const IcoDirEntry dir = ReadIcoDirEntry(bytes, i);
    const std::optional<std::span<const uint8_t>> block = IconEntryBytes(bytes, dir);
    if (!block) {
      error = "Entry " + std::to_string(i) + " reaches past the end of the file.";
      return {};
    }
    blocks.push_back(*block);
    // Entries may share one block; together they may hold no more than one
    // picture at the imaging limit.
    pixels += DeclaredPixels(*block);
    if (pixels > kMaxPicturePixels) {
      error =
          "The file's images add up to more than " + std::to_string(kMaxPicturePixels) + " pixels.";
      return {};
    }
  }
  // The second pass decodes each block and encodes it as PNG. The bit count comes from the block's
  // own header, and width and height come from the decoded picture.
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const uint32_t size = static_cast<uint32_t>(blocks[i].size());
    const std::optional<Bitmap> picture = DecodeIconEntryAsShown(blocks[i].data(), size);
    const IconEntryForm form = DescribeIconEntry(blocks[i].data(), size);
    // An entry fails when it does not decode, or when its header gives no bit count.
    if (!picture || !form.bits) {
      error = "Entry " + std::to_string(i) + " does not decode.";
      return {};
    }
    entries.push_back(
        {picture->width(), picture->height(), *form.bits,
         EncodePngStream(picture->data(), picture->width(), picture->height(), picture->stride())});
  }
  return entries;
}

}  // namespace zelmor
