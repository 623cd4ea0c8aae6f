// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/bmp_file.h"

#include <cstddef>

namespace zelmor::testing {
namespace {

// Writes the low 16 bits of v, low byte first; higher bits are dropped, so Put32 can pass its
// upper half already shifted down.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// Little-endian 32-bit field as two 16-bit halves, low half first: 0x12345678 goes out as bytes 78
// 56 34 12.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

std::vector<uint8_t> BuildBmpFile(int32_t width, int32_t height, uint16_t bitCount,
                                  uint32_t compression, const std::vector<uint32_t>& palette,
                                  const std::vector<uint8_t>& pixels) {
  const auto colours = static_cast<uint32_t>(palette.size());
  // The pixel offset is the 14-byte file header, the 40-byte info header and 4 bytes a palette
  // entry: two colours put the pixels at 62.
  const uint32_t pixelsAt = 14 + 40 + 4 * colours;
  std::vector<uint8_t> out = {'B', 'M'};
  // The file size field counts every byte written, so with no pixel bytes it equals the pixel
  // offset.
  Put32(out, pixelsAt + static_cast<uint32_t>(pixels.size()));
  Put32(out, 0);
  Put32(out, pixelsAt);
  Put32(out, 40);
  // Width and height go out as given; a negative height is written in two's complement.
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));
  Put16(out, 1);
  Put16(out, bitCount);
  Put32(out, compression);
  // biSizeImage is the real pixel byte count; the resolutions are zero, the colours-used count is
  // the palette's length and important colours are zero.
  Put32(out, static_cast<uint32_t>(pixels.size()));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, colours);
  Put32(out, 0);
  for (const uint32_t rgb : palette) {
    Put32(out, rgb & 0xFFFFFF);  // blue, green, red, 0
  }
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

std::vector<uint8_t> BuildBmp(const BmpSpec& spec) {
  // A 12-byte header has the core layout with 16-bit width and height and no compression or size
  // fields; every other size starts from the 40-byte layout.
  const bool core = spec.headerBytes == 12;
  std::vector<uint8_t> header;
  Put32(header, spec.headerBytes);
  if (core) {
    Put16(header, static_cast<uint32_t>(spec.width));
    Put16(header, static_cast<uint32_t>(spec.height));
    Put16(header, 1);
    Put16(header, spec.bitCount);
  } else {
    Put32(header, static_cast<uint32_t>(spec.width));
    Put32(header, static_cast<uint32_t>(spec.height));
    Put16(header, 1);
    Put16(header, spec.bitCount);
    Put32(header, spec.compression);
    Put32(header, static_cast<uint32_t>(spec.pixels.size()));
    Put32(header, 2835);
    Put32(header, 2835);
    Put32(header, spec.coloursUsed);
    Put32(header, 0);
  }
  std::vector<uint8_t> masksAfter;
  // From 52 bytes up the four masks sit inside the header at bytes 40 to 55, missing ones written
  // as 0; below that they follow the header, only as many as given.
  if (spec.headerBytes >= 52) {
    for (std::size_t i = 0; i < 4; ++i) {
      Put32(header, i < spec.masks.size() ? spec.masks[i] : 0);
    }
  } else {
    for (const uint32_t mask : spec.masks) {
      Put32(masksAfter, mask);
    }
  }
  if (spec.headerBytes >= 108) {
    header.resize(56);
    // The colour space field lands at byte 56, right after the four masks.
    Put32(header, spec.colourSpace);
  }
  // Pads with zeros up to the declared size or cuts a longer layout short: a 16-byte OS/2 header
  // keeps only size, width, height, planes and bit count.
  header.resize(spec.headerBytes, 0);
  std::vector<uint8_t> palette;
  for (const uint32_t rgb : spec.palette) {
    palette.push_back(static_cast<uint8_t>(rgb));
    palette.push_back(static_cast<uint8_t>(rgb >> 8));
    palette.push_back(static_cast<uint8_t>(rgb >> 16));
    // Core-header palettes are 3-byte blue, green, red triples; every other header adds a zero
    // fourth byte.
    if (!core) {
      palette.push_back(0);
    }
  }
  // The true pixel offset; spec.pixelsAt may change what the file header states without moving any
  // bytes.
  const auto pixelsAt =
      static_cast<uint32_t>(14 + header.size() + masksAfter.size() + palette.size());
  const auto profileAt = static_cast<uint32_t>(pixelsAt + spec.pixels.size());
  // The profile offset at byte 112 and size at 116 are filled only with a profile; otherwise they
  // stay zero from the padding.
  if (spec.headerBytes >= 124 && !spec.profile.empty()) {
    // Counted from the start of the info header.
    for (int i = 0; i < 4; ++i) {
      header[112 + i] = static_cast<uint8_t>((profileAt - 14) >> (8 * i));
      header[116 + i] = static_cast<uint8_t>(spec.profile.size() >> (8 * i));
    }
  }
  std::vector<uint8_t> out = {'B', 'M'};
  // Example: 40-byte header, no masks or palette, 12 pixel bytes, no profile: pixels at 54 and a
  // file size of 66.
  Put32(out, profileAt + static_cast<uint32_t>(spec.profile.size()));
  Put32(out, 0);
  Put32(out, spec.pixelsAt.value_or(pixelsAt));
  out.insert(out.end(), header.begin(), header.end());
  out.insert(out.end(), masksAfter.begin(), masksAfter.end());
  out.insert(out.end(), palette.begin(), palette.end());
  out.insert(out.end(), spec.pixels.begin(), spec.pixels.end());
  out.insert(out.end(), spec.profile.begin(), spec.profile.end());
  return out;
}

std::vector<uint8_t> PackBmpRows(const std::vector<std::vector<uint32_t>>& rows, uint16_t bits) {
  std::vector<uint8_t> out;
  for (const std::vector<uint32_t>& row : rows) {
    const std::size_t start = out.size();
    // At 16 bits or more each value goes out as bits / 8 bytes, low byte first, so 24 bits gives
    // blue, green, red from 0xRRGGBB.
    if (bits >= 16) {
      for (const uint32_t v : row) {
        for (int i = 0; i < bits / 8; ++i) {
          out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
      }
    } else {
      // filled counts bits used in this row; a fresh zero byte starts whenever it reaches a byte
      // boundary.
      uint32_t filled = 0;
      for (const uint32_t v : row) {
        if (filled % 8 == 0) {
          out.push_back(0);
        }
        // The shift puts the value just below the bits already used: at 4 bits the values 0xA and
        // 0x5 make one byte 0xA5.
        out.back() = static_cast<uint8_t>(out.back() | (v << (8 - bits - filled % 8)));
        filled += bits;
      }
    }
    // Padding counts from the row's own start, so a 3-pixel 24-bit row of 9 bytes grows to 12.
    while ((out.size() - start) % 4 != 0) {
      out.push_back(0);
    }
  }
  return out;
}

uint32_t PngCrc32(const uint8_t* data, std::size_t size) {
  // The register starts all ones and is inverted at the end; the bytes of "123456789" give
  // 0xCBF43926.
  uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
      // is XORed in only on a set bit, without a branch.
      crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
    }
  }
  return ~crc;
}

}  // namespace zelmor::testing
