// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoding/ico_format.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace zelmor {
namespace {

// The directory's idCount field is 16 bits, which sets this limit.
constexpr size_t kMaxIconImages = 65535;  // idCount is 16 bits

void PutU8(std::vector<uint8_t>& out, uint8_t value) {
  out.push_back(value);
}

// Little-endian: 0x1234 is written as 34 12.
void PutU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// Little-endian, low byte first.
void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// Writes the two's-complement bits, so -1 becomes FF FF FF FF.
void PutI32(std::vector<uint8_t>& out, int32_t value) {
  PutU32(out, static_cast<uint32_t>(value));
}

// 4 bits gives 16 entries and 8 bits gives 256. Any other depth gives 0, which matches the empty
// palette of 24- and 32-bit images.
uint32_t PaletteEntriesForDepth(int bits) {
  return bits == 4 ? 16 : (bits == 8 ? 256 : 0);
}

// Refuses a record that would produce a block contradicting its own header:
// every length the header and the directory state is derived from the depth
// and the size, so the buffers must match them exactly.
void CheckImageForDepth(const IconImageData& image, int bits, const char* caller) {
  // Prefixes each message with the public function that called the check.
  const std::string where = std::string(caller) + ": ";
  if (bits != 4 && bits != 8 && bits != 24 && bits != 32) {
    throw std::invalid_argument(where + "depth must be 4, 8, 24 or 32 bits");
  }
  if (image.size < 1) throw std::invalid_argument(where + "image size below 1");
  if (image.palette.size() != PaletteEntriesForDepth(bits)) {
    throw std::invalid_argument(where + "palette length does not match the depth");
  }
  // The XOR bitmap and the mask each hold `size` rows. A 16-px image at 4 bits needs XorStride 8 ×
  // 16 = 128 bytes and MaskStride 4 × 16 = 64 bytes.
  const uint64_t rows = static_cast<uint64_t>(image.size);
  if (image.xorBitmap.size() != XorStride(image.size, bits) * rows) {
    throw std::invalid_argument(where + "XOR bitmap length does not match size and depth");
  }
  if (image.andMask.size() != MaskStride(image.size) * rows) {
    throw std::invalid_argument(where + "AND mask length does not match size");
  }
}

}  // namespace

// Three little-endian 16-bit fields, 6 bytes, matching kIconDirBytes.
void AppendIconDir(std::vector<uint8_t>& out, const ICONDIR& dir) {
  PutU16(out, dir.idReserved);
  PutU16(out, dir.idType);
  PutU16(out, dir.idCount);
}

// 1+1+1+1+2+2+4+4 = 16 bytes, matching kIconDirEntryBytes.
void AppendIconDirEntry(std::vector<uint8_t>& out, const ICONDIRENTRY& entry) {
  PutU8(out, entry.bWidth);
  PutU8(out, entry.bHeight);
  PutU8(out, entry.bColorCount);
  PutU8(out, entry.bReserved);
  PutU16(out, entry.wPlanes);
  PutU16(out, entry.wBitCount);
  PutU32(out, entry.dwBytesInRes);
  PutU32(out, entry.dwImageOffset);
}

// Eleven fields totalling 40 bytes, matching kBitmapInfoHeaderBytes and the default biSize.
void AppendBitmapInfoHeader(std::vector<uint8_t>& out, const BITMAPINFOHEADER& header) {
  PutU32(out, header.biSize);
  PutI32(out, header.biWidth);
  PutI32(out, header.biHeight);
  PutU16(out, header.biPlanes);
  PutU16(out, header.biBitCount);
  PutU32(out, header.biCompression);
  PutU32(out, header.biSizeImage);
  PutI32(out, header.biXPelsPerMeter);
  PutI32(out, header.biYPelsPerMeter);
  PutU32(out, header.biClrUsed);
  PutU32(out, header.biClrImportant);
}

ICONDIRENTRY MakeIconDirEntry(const IconImageData& image, int bits, uint32_t offset) {
  CheckImageForDepth(image, bits, "MakeIconDirEntry");
  ICONDIRENTRY entry;
  // A one-byte width cannot say 256; 0 stands for it.
  const uint8_t side = image.size == 256 ? 0 : static_cast<uint8_t>(image.size & 0xFF);
  entry.bWidth = side;
  entry.bHeight = side;
  // 2^bits below 8 bits, so 16 at 4 bits. At 8 bits and above it is 0, since 256 does not fit in a
  // byte.
  entry.bColorCount = bits < 8 ? static_cast<uint8_t>(1u << bits) : 0;
  entry.bReserved = 0;
  entry.wPlanes = 1;
  entry.wBitCount = static_cast<uint16_t>(bits);
  // Uses the same count that IconBlockOffsets and WriteIconFile use, so the entry's length matches
  // the serialized block.
  entry.dwBytesInRes = IconImageByteCount(image);
  entry.dwImageOffset = offset;
  return entry;
}

uint32_t IconImageByteCount(const IconImageData& image) {
  // A 16-px image at 4 bits counts 40 + 4 × 16 + 128 + 64 = 296 bytes, all summed in 64 bits
  // before the limit check.
  const uint64_t count = uint64_t{kBitmapInfoHeaderBytes} + 4 * uint64_t{image.palette.size()} +
                         image.xorBitmap.size() + image.andMask.size();
  if (count > UINT32_MAX) throw std::invalid_argument("IconImageByteCount: block past 4 GiB");
  return static_cast<uint32_t>(count);
}

std::vector<uint8_t> SerializeIconImage(const IconImageData& image, int bits) {
  CheckImageForDepth(image, bits, "SerializeIconImage");
  BITMAPINFOHEADER header;
  header.biWidth = image.size;
  // Height is doubled because the block stores the XOR rows and then the AND rows. The 64-bit
  // product keeps 2 × size from overflowing before narrowing.
  header.biHeight = static_cast<int32_t>(2 * int64_t{image.size});  // XOR rows and AND rows
  header.biBitCount = static_cast<uint16_t>(bits);
  // Counts only the XOR bitmap. The narrowing is within range because CheckImageForDepth matched
  // the length to the strides and IconImageByteCount stays within 32 bits.
  header.biSizeImage = static_cast<uint32_t>(image.xorBitmap.size());
  header.biClrUsed = PaletteEntriesForDepth(bits);

  std::vector<uint8_t> block;
  // Also throws for a block past 32 bits before anything is built.
  block.reserve(IconImageByteCount(image));
  AppendBitmapInfoHeader(block, header);
  // Each entry is 4 bytes in blue, green, red, reserved order, matching the 4 bytes per entry in
  // IconImageByteCount.
  for (const RGBQUAD& entry : image.palette) {
    PutU8(block, entry.rgbBlue);
    PutU8(block, entry.rgbGreen);
    PutU8(block, entry.rgbRed);
    PutU8(block, entry.rgbReserved);
  }
  block.insert(block.end(), image.xorBitmap.begin(), image.xorBitmap.end());
  block.insert(block.end(), image.andMask.begin(), image.andMask.end());
  return block;
}

std::vector<uint32_t> IconBlockOffsets(std::span<const uint32_t> blockBytes) {
  if (blockBytes.size() > kMaxIconImages) {
    throw std::invalid_argument("IconBlockOffsets: more than 65535 images");
  }
  std::vector<uint32_t> offsets;
  offsets.reserve(blockBytes.size());
  // The first block follows the 6-byte header and 16 bytes per entry. Three blocks of 296, 1000
  // and 50 bytes start at 54, 350 and 1350.
  uint64_t offset = kIconDirBytes + uint64_t{kIconDirEntryBytes} * blockBytes.size();
  for (uint32_t length : blockBytes) {
    offsets.push_back(static_cast<uint32_t>(offset));
    offset += length;
    // Every offset and the end of the file must be expressible in 32 bits.
    if (offset > UINT32_MAX) throw std::invalid_argument("IconBlockOffsets: file past 4 GiB");
  }
  return offsets;
}

void WriteIconFile(std::span<const IconImageData> images, int bits, const ByteSink& sink) {
  // The count is checked first, so the uint16_t cast of the count below cannot truncate.
  if (images.size() > kMaxIconImages) {
    throw std::invalid_argument("WriteIconFile: more than 65535 images");
  }
  // Everything is checked before the first byte reaches the sink, so a refused
  // file leaves nothing half written.
  std::vector<uint32_t> lengths;
  lengths.reserve(images.size());
  for (const IconImageData& image : images) {
    CheckImageForDepth(image, bits, "WriteIconFile");
    lengths.push_back(IconImageByteCount(image));
  }
  // IconBlockOffsets may still throw here, and that still happens before the sink sees a byte.
  const std::vector<uint32_t> offsets = IconBlockOffsets(lengths);

  std::vector<uint8_t> head;
  head.reserve(kIconDirBytes + size_t{kIconDirEntryBytes} * images.size());
  // Reserved 0, type 1 (icon), then the image count.
  AppendIconDir(head, ICONDIR{0, 1, static_cast<uint16_t>(images.size())});
  for (size_t i = 0; i < images.size(); ++i) {
    // MakeIconDirEntry repeats the depth check and recomputes the same length that was used for
    // the offsets.
    AppendIconDirEntry(head, MakeIconDirEntry(images[i], bits, offsets[i]));
  }
  // The header and directory go to the sink as one piece, then each block as its own piece, in the
  // order the offsets assume.
  sink(head);
  for (const IconImageData& image : images) sink(SerializeIconImage(image, bits));
}

std::vector<uint8_t> BuildIconFile(std::span<const IconImageData> images, int bits) {
  std::vector<uint8_t> file;
  // The lambda captures `file` by reference and appends each piece in arrival order.
  WriteIconFile(images, bits, [&file](std::span<const uint8_t> piece) {
    file.insert(file.end(), piece.begin(), piece.end());
  });
  return file;
}

IconBlock MakeBitmapBlock(const IconImageData& image, int bits) {
  // Offset 0 is a placeholder. WriteIconBlocks overwrites both the entry's offset and its length.
  return IconBlock{MakeIconDirEntry(image, bits, 0), SerializeIconImage(image, bits)};
}

IconBlock MakePngBlock(int32_t width, int32_t height, std::vector<uint8_t> png) {
  if (width < 1 || height < 1) throw std::invalid_argument("MakePngBlock: side below 1");
  // The PNG bytes are not inspected beyond being non-empty.
  if (png.empty()) throw std::invalid_argument("MakePngBlock: no PNG bytes");
  ICONDIRENTRY entry;
  // The low byte, as for a bitmap entry: 256 as 0.
  entry.bWidth = static_cast<uint8_t>(width & 0xFF);
  entry.bHeight = static_cast<uint8_t>(height & 0xFF);
  entry.bColorCount = 0;
  entry.wPlanes = 1;
  entry.wBitCount = 32;
  return IconBlock{entry, std::move(png)};
}

// No depth or size check is made here. Each entry is written as given, except its length and
// offset.
void WriteIconBlocks(std::span<const IconBlock> blocks, const ByteSink& sink, uint16_t type) {
  std::vector<uint32_t> lengths;
  lengths.reserve(blocks.size());
  for (const IconBlock& block : blocks) {
    // Checked before narrowing, so a block's length cannot wrap into a smaller 32-bit value.
    if (block.bytes.size() > UINT32_MAX) {
      throw std::invalid_argument("WriteIconBlocks: block past 4 GiB");
    }
    lengths.push_back(static_cast<uint32_t>(block.bytes.size()));
  }
  // IconBlockOffsets also throws for more than 65535 blocks, so the uint16_t count below cannot
  // truncate. Every check therefore runs before the sink is called.
  const std::vector<uint32_t> offsets = IconBlockOffsets(lengths);

  std::vector<uint8_t> head;
  head.reserve(kIconDirBytes + size_t{kIconDirEntryBytes} * blocks.size());
  // `type` goes straight into idType, so 1 marks an icon and kCursorType marks a cursor.
  AppendIconDir(head, ICONDIR{0, type, static_cast<uint16_t>(blocks.size())});
  for (size_t i = 0; i < blocks.size(); ++i) {
    // Works on a copy, leaving the caller's blocks unchanged.
    ICONDIRENTRY entry = blocks[i].entry;
    entry.dwBytesInRes = lengths[i];
    entry.dwImageOffset = offsets[i];
    AppendIconDirEntry(head, entry);
  }
  sink(head);
  // Blocks follow the directory in the same order their offsets were computed.
  for (const IconBlock& block : blocks) sink(block.bytes);
}

}  // namespace zelmor
