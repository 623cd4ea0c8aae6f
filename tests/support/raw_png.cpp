// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/raw_png.h"

#include <zlib.h>

#include <stdexcept>

#include "tests/support/bmp_file.h"

namespace zelmor::testing {
namespace {

// Appends `value` as four bytes, most significant first, which is how PNG stores lengths, sizes
// and checksums; for example 13 becomes 00 00 00 0D.
void Put32(std::vector<uint8_t>& out, uint32_t value) {
  out.insert(out.end(), {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                         static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

// One row's bytes after its filter byte, samples packed big-endian.
void AppendRow(const RawPng& png, uint32_t y, std::vector<uint8_t>& out) {
  const int samples = SamplesPerPixel(png.colourType);
  // At depths 8 and 16 each sample is written whole: two bytes, high first, at 16, one byte at 8,
  // so at depth 8 any bits above the low byte are dropped.
  if (png.bitDepth >= 8) {
    for (uint32_t x = 0; x < png.width; ++x) {
      for (int s = 0; s < samples; ++s) {
        const uint32_t value = png.sample(x, y, s);
        if (png.bitDepth == 16) {
          out.push_back(static_cast<uint8_t>(value >> 8));
        }
        out.push_back(static_cast<uint8_t>(value));
      }
    }
    return;
  }
  // Depths below 8 pack pixels into bytes starting at the high bit, and only sample 0 is read, so
  // this path suits one-sample types (grey, palette).
  uint32_t bits = 0;
  int filled = 0;
  for (uint32_t x = 0; x < png.width; ++x) {
    // Masks the sample to the depth before packing; for example, at depth 2 the samples 3, 1, 0, 2
    // give the bits 11 01 00 10, so the byte is 0xD2.
    bits = bits << png.bitDepth | (png.sample(x, y, 0) & ((1u << png.bitDepth) - 1));
    filled += png.bitDepth;
    if (filled == 8) {
      out.push_back(static_cast<uint8_t>(bits));
      bits = 0;
      filled = 0;
    }
  }
  // A row that ends part way through a byte is padded with zero low bits; for example, width 3 at
  // depth 2 leaves 6 bits, which are shifted left by 2.
  if (filled > 0) {
    out.push_back(static_cast<uint8_t>(bits << (8 - filled)));
  }
}

}  // namespace

// Maps each PNG colour type to its samples per pixel; any other type throws invalid_argument.
int SamplesPerPixel(uint8_t colourType) {
  switch (colourType) {
    case 0:
    case 3:
      return 1;
    case 4:
      return 2;
    case 2:
      return 3;
    case 6:
      return 4;
  }
  throw std::invalid_argument("no such PNG colour type");
}

// The length counts only `data`, not the type or the checksum, and the CRC covers the type and
// data, which is why it starts 4 bytes in and skips the length.
std::vector<uint8_t> PngChunk(const std::string& type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> chunk;
  Put32(chunk, static_cast<uint32_t>(data.size()));
  chunk.insert(chunk.end(), type.begin(), type.end());
  chunk.insert(chunk.end(), data.begin(), data.end());
  Put32(chunk, PngCrc32(chunk.data() + 4, chunk.size() - 4));
  return chunk;
}

std::vector<uint8_t> WriteRawPng(const RawPng& png) {
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  Put32(header, png.width);
  Put32(header, png.height);
  // Compression, filter and interlace methods are all 0, so rows are stored in plain order with no
  // interlacing.
  header.insert(header.end(), {png.bitDepth, png.colourType, 0, 0, 0});
  const auto append = [&file](const std::vector<uint8_t>& chunk) {
    file.insert(file.end(), chunk.begin(), chunk.end());
  };
  append(PngChunk("IHDR", header));
  for (const auto& [type, data] : png.chunks) {
    append(PngChunk(type, data));
  }
  std::vector<uint8_t> rows;
  for (uint32_t y = 0; y < png.height; ++y) {
    // Each row starts with filter type 0 (none), so its bytes after that are the samples
    // unchanged.
    rows.push_back(0);
    AppendRow(png, y, rows);
  }
  // compressBound gives the worst-case size; compress2 then sets `size` to the real length at
  // level 6.
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::vector<uint8_t> deflated(size);
  if (compress2(deflated.data(), &size, rows.data(), static_cast<uLong>(rows.size()), 6) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  // Cutting the deflated bytes leaves a short zlib stream inside a chunk whose length and CRC
  // still match, followed by a valid IEND, so a decoder meets well-formed chunks but runs out of
  // image data; the default SIZE_MAX keeps everything.
  deflated.resize(std::min<std::size_t>(size, png.imageDataBytes));
  append(PngChunk("IDAT", deflated));
  append(PngChunk("IEND", {}));
  return file;
}

}  // namespace zelmor::testing
