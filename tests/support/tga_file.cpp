// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/tga_file.h"

#include <algorithm>
#include <cstring>

namespace zelmor::testing {
namespace {

// Little-endian, low byte first, as TGA stores its 16-bit header fields.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

std::vector<uint8_t> BuildTga(const TgaSpec& spec) {
  // Bytes per colour-map entry, rounded up; for example, 15- or 16-bit entries take 2 bytes and
  // 24-bit ones take 3.
  const std::size_t entryBytes = (spec.mapEntryBits + 7u) / 8u;
  std::vector<uint8_t> out = {static_cast<uint8_t>(spec.id.size()),
                              static_cast<uint8_t>(spec.hasMap ? 1 : 0), spec.type};
  Put16(out, spec.mapFirst);
  // The entry count comes from the map's length; trailing bytes short of a full entry are not
  // counted.
  Put16(out, static_cast<uint32_t>(spec.hasMap ? spec.map.size() / entryBytes : 0));
  out.push_back(spec.hasMap ? spec.mapEntryBits : 0);
  // The x and y origin are both 0.
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, spec.width);
  Put16(out, spec.height);
  out.push_back(spec.pixelBits);
  out.push_back(spec.descriptor);
  out.insert(out.end(), spec.id.begin(), spec.id.end());
  if (spec.hasMap) {
    out.insert(out.end(), spec.map.begin(), spec.map.end());
  }
  out.insert(out.end(), spec.pixels.begin(), spec.pixels.end());
  if (spec.footer) {
    // The footer is two 4-byte offsets (extension and developer area), both 0, and then the
    // signature, which includes its closing NUL because sizeof counts it.
    out.insert(out.end(), 8, 0);
    const char signature[] = "TRUEVISION-XFILE.";
    out.insert(out.end(), signature, signature + sizeof signature);
  }
  return out;
}

std::vector<uint8_t> TgaRunLength(const std::vector<uint8_t>& raw, std::size_t pixelBytes) {
  // Trailing bytes short of a whole pixel are left out.
  const std::size_t count = raw.size() / pixelBytes;
  const auto same = [&](std::size_t a, std::size_t b) {
    return std::memcmp(raw.data() + a * pixelBytes, raw.data() + b * pixelBytes, pixelBytes) == 0;
  };
  std::vector<uint8_t> out;
  std::size_t i = 0;
  while (i < count) {
    std::size_t run = 1;
    // A run grows while the following pixels equal pixel `i`, capped at 128 because the packet
    // header holds the count minus 1 in 7 bits.
    while (i + run < count && run < 128 && same(i, i + run)) {
      ++run;
    }
    // Two or more equal pixels become a run packet: a header of 0x80 | (count - 1) and then one
    // copy of the pixel; for example, 5 equal pixels give 0x84.
    if (run >= 2) {
      out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
      out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(i * pixelBytes),
                 raw.begin() + static_cast<std::ptrdiff_t>((i + 1) * pixelBytes));
      i += run;
      continue;
    }
    // Raw pixels up to the next repeat.
    std::size_t length = 1;
    // A raw packet stops just before a pixel that equals the one after it, so that repeat starts a
    // run packet; for example, A B C C gives raw header 0x01 with A and B, then run header 0x81
    // with C.
    while (i + length < count && length < 128 &&
           !(i + length + 1 < count && same(i + length, i + length + 1))) {
      ++length;
    }
    out.push_back(static_cast<uint8_t>(length - 1));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(i * pixelBytes),
               raw.begin() + static_cast<std::ptrdiff_t>((i + length) * pixelBytes));
    i += length;
  }
  return out;
}

}  // namespace zelmor::testing
