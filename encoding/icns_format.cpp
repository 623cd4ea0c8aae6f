// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoding/icns_format.h"

#include <array>
#include <limits>
#include <stdexcept>

namespace zelmor {
namespace {

// Length of the file's own header ('icns' plus total length) and of each element's header (type
// plus length). Every length stored in the file counts these 8 bytes.
constexpr uint64_t kHeaderBytes = 8;
// The table-of-contents type, trailing space included. As a char array it compares with
// std::string by content.
constexpr char kTocType[] = "TOC ";

// One PNG-capable element type and the edge length, in pixels, of the PNG it holds.
struct ElementKind {
  const char* type;
  int32_t pixels;
};

// Apple's PNG-capable kinds: the @2x ones hold twice the points in pixels.
constexpr std::array<ElementKind, 11> kKinds{{
    {"icp4", 16},
    {"icp5", 32},
    {"icp6", 64},
    {"ic07", 128},
    {"ic08", 256},
    {"ic09", 512},
    {"ic10", 1024},
    {"ic11", 32},
    {"ic12", 64},
    {"ic13", 256},
    {"ic14", 512},
}};

// Largest first. Each value matches at least one kKinds entry, so IcnsTypesForSize returns a
// non-empty list for every listed size.
constexpr int32_t kSizes[] = {1024, 512, 256, 128, 64, 32, 16};

// Writes the most significant byte first, so 1000 (0x3E8) becomes 00 00 03 E8. A value past 32
// bits throws instead of being truncated.
void AppendU32BigEndian(std::vector<uint8_t>& out, uint64_t value) {
  if (value > std::numeric_limits<uint32_t>::max()) {
    throw std::invalid_argument("BuildIcnsFile: the file would pass 4 GiB");
  }
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<uint8_t>(value >> shift));
  }
}

// The inverse of AppendU32BigEndian. p must have 4 readable bytes.
uint32_t ReadU32BigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Copies the characters with no terminator, so a 4-character type adds exactly 4 bytes.
void AppendType(std::vector<uint8_t>& out, const std::string& type) {
  out.insert(out.end(), type.begin(), type.end());
}

}  // namespace

// Follows kKinds order, so 32 gives icp5 then ic11, while a size absent from the table, such as
// 48, gives an empty list.
std::vector<std::string> IcnsTypesForSize(int32_t size) {
  std::vector<std::string> types;
  for (const ElementKind& kind : kKinds) {
    if (kind.pixels == size) {
      types.emplace_back(kind.type);
    }
  }
  return types;
}

// The span views a static array, so it never dangles.
std::span<const int32_t> IcnsSizes() {
  return kSizes;
}

std::vector<uint8_t> BuildIcnsFile(std::span<const IcnsElement> elements) {
  // Counts the file header, the TOC header and 8 bytes per TOC entry, then adds each element
  // below. Two elements of 100 and 200 bytes give 8 + 8 + 16 + 108 + 208 = 348.
  uint64_t total = kHeaderBytes + kHeaderBytes + 8 * uint64_t{elements.size()};
  for (const IcnsElement& element : elements) {
    // Every element is checked before any output is made. 'TOC ' is refused because the writer
    // adds its own TOC element.
    if (element.type.size() != 4 || element.type == kTocType) {
      throw std::invalid_argument("BuildIcnsFile: an element type is not 4 characters");
    }
    total += kHeaderBytes + element.data.size();
  }
  // The 64-bit sum cannot wrap, but the file's length field holds only 32 bits.
  if (total > std::numeric_limits<uint32_t>::max()) {
    throw std::invalid_argument("BuildIcnsFile: the file would pass 4 GiB");
  }
  std::vector<uint8_t> out;
  // Reserves the exact final size, so the appends below never reallocate.
  out.reserve(static_cast<std::size_t>(total));
  AppendType(out, "icns");
  AppendU32BigEndian(out, total);
  // The table of contents: each element's type and length, in file order.
  AppendType(out, kTocType);
  // The TOC's length is its own header plus one 8-byte record per element.
  AppendU32BigEndian(out, kHeaderBytes + 8 * uint64_t{elements.size()});
  for (const IcnsElement& element : elements) {
    AppendType(out, element.type);
    // Each TOC entry repeats the length in the element's own header below, so ReadIcnsFile's
    // cross-check accepts the file.
    AppendU32BigEndian(out, kHeaderBytes + element.data.size());
  }
  for (const IcnsElement& element : elements) {
    AppendType(out, element.type);
    AppendU32BigEndian(out, kHeaderBytes + element.data.size());
    out.insert(out.end(), element.data.begin(), element.data.end());
  }
  return out;
}

std::optional<std::vector<IcnsElement>> ReadIcnsFile(std::span<const uint8_t> bytes) {
  // The stored total must equal the span's size exactly, so missing or trailing bytes reject the
  // file. The type is compared only after the size check guarantees 8 bytes.
  if (bytes.size() < kHeaderBytes || std::string(bytes.begin(), bytes.begin() + 4) != "icns" ||
      ReadU32BigEndian(bytes.data() + 4) != bytes.size()) {
    return std::nullopt;
  }
  std::vector<IcnsElement> elements;
  // An empty optional means no TOC was seen. That differs from an empty TOC, which is valid when
  // there are no elements.
  std::optional<std::vector<std::pair<std::string, uint32_t>>> toc;
  uint64_t at = kHeaderBytes;
  // Each step consumes `length` bytes. Because length is at least 8 and never exceeds what
  // remains, the walk always advances and ends exactly at the end of the span.
  while (at < bytes.size()) {
    if (bytes.size() - at < kHeaderBytes) {
      return std::nullopt;
    }
    const uint8_t* p = bytes.data() + at;
    std::string type(p, p + 4);
    const uint32_t length = ReadU32BigEndian(p + 4);
    // A length below 8 would overlap the header. The check against what remains cannot underflow
    // because at < size here.
    if (length < kHeaderBytes || length > bytes.size() - at) {
      return std::nullopt;
    }
    if (type == kTocType) {
      // A second TOC is refused, and TOC entries must be whole 8-byte records.
      if (toc || (length - kHeaderBytes) % 8 != 0) {
        return std::nullopt;
      }
      toc.emplace();
      // Entries are stored as read and checked against the elements only after the walk, so the
      // TOC may sit anywhere in the file.
      for (uint64_t i = kHeaderBytes; i < length; i += 8) {
        toc->emplace_back(std::string(p + i, p + i + 4), ReadU32BigEndian(p + i + 4));
      }
    } else {
      // Element data excludes the 8-byte header.
      elements.push_back({std::move(type), std::vector<uint8_t>(p + kHeaderBytes, p + length)});
    }
    at += length;
  }
  // A file with no TOC is accepted as is. With a TOC, it must list every other element, in file
  // order, with its full length.
  if (toc) {
    if (toc->size() != elements.size()) {
      return std::nullopt;
    }
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if ((*toc)[i].first != elements[i].type ||
          (*toc)[i].second != kHeaderBytes + elements[i].data.size()) {
        return std::nullopt;
      }
    }
  }
  return elements;
}

}  // namespace zelmor
