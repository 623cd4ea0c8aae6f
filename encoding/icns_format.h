// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zelmor {

// The macOS icon family (.icns): an 8-byte header ('icns', whole length
// big-endian) and elements of a 4-character type, a big-endian length that
// counts its own 8 bytes, and data. Zelmor writes only PNG elements, with a
// 'TOC ' element first listing every other element's type and length.

struct IcnsElement {
  std::string type;  // exactly 4 characters
  std::vector<uint8_t> data;
};

// The element types that hold a PNG of `size` px (1x and @2x kinds), smallest
// kind first; empty for a size no element holds.
std::vector<std::string> IcnsTypesForSize(int32_t size);

// The edge lengths an .icns element holds: 1024, 512, 256, 128, 64, 32, 16.
std::span<const int32_t> IcnsSizes();

// The whole file: header, 'TOC ', then `elements` in order. Throws
// std::invalid_argument for a type that is not 4 characters or is 'TOC ',
// or for a file past 4 GiB.
std::vector<uint8_t> BuildIcnsFile(std::span<const IcnsElement> elements);

// The elements of an .icns file in file order, the 'TOC ' left out; nothing
// when the header or an element's length does not fit the bytes, or a
// 'TOC ' disagrees with the elements that follow it.
std::optional<std::vector<IcnsElement>> ReadIcnsFile(std::span<const uint8_t> bytes);

}  // namespace zelmor
