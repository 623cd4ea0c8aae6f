// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/embedded_picture.h"

#include <cstdlib>
#include <cstring>

#include "bytes/little_endian.h"

namespace zelmor {
namespace {

// Both the standard alphabet and the URL-safe one ('-' and '_' for 62 and 63) are accepted; -1
// marks any other character, which the decoder passes over.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only the text's letters are folded to lowercase, so `prefix` must already be written in
// lowercase.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    if (c != prefix[i]) {
      return false;
    }
  }
  return true;
}

uint32_t ReadBigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint32_t ReadBigEndian16(const uint8_t* p) {
  return (uint32_t{p[0]} << 8) | p[1];
}

bool IsStartOfFrame(uint8_t marker) {
  // C4 (Huffman tables), C8 (reserved) and CC (arithmetic conditioning) are not.
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the marker segments that follow SOI, starting at byte 2. A segment's two-byte length
// counts itself but not the FF and marker bytes, hence the step of 2 + length.
std::optional<DeclaredSize> JpegSize(const std::vector<uint8_t>& bytes) {
  std::size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != 0xFF) {
      return std::nullopt;
    }
    const uint8_t marker = bytes[at + 1];
    if (marker == 0xFF) {
      ++at;  // fill byte
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;  // markers without a length
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) {
      return std::nullopt;  // the scan began with no frame header before it
    }
    const uint32_t length = ReadBigEndian16(&bytes[at + 2]);
    if (IsStartOfFrame(marker)) {
      if (at + 9 > bytes.size()) {
        return std::nullopt;
      }
      // An SOF segment holds its length at +2, precision at +4, height at +5 and width at +7, so
      // the width is read first although it comes second.
      return DeclaredSize{ReadBigEndian16(&bytes[at + 7]), ReadBigEndian16(&bytes[at + 5])};
    }
    at += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

// Leading spaces, tabs and line breaks are dropped, and the scheme is matched without regard to
// case.
std::optional<std::vector<uint8_t>> DataUrlBytes(std::string_view url) {
  while (!url.empty() && (url.front() == ' ' || url.front() == '\t' || url.front() == '\n' ||
                          url.front() == '\r')) {
    url.remove_prefix(1);
  }
  if (!StartsWithNoCase(url, "data:")) {
    return std::nullopt;
  }
  const std::size_t comma = url.find(',');
  if (comma == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view header = url.substr(5, comma - 5);
  const std::string_view payload = url.substr(comma + 1);
  // The payload is base64 only when the part before the comma ends in ";base64" (any case);
  // otherwise it is percent-decoded.
  const bool base64 =
      header.size() >= 7 && StartsWithNoCase(header.substr(header.size() - 7), ";base64");
  std::vector<uint8_t> bytes;
  if (base64) {
    bytes.reserve(payload.size() / 4 * 3 + 3);
    uint32_t bits = 0;
    int count = 0;
    for (const char c : payload) {
      if (c == '=') {
        break;
      }
      const int value = Base64Value(c);
      if (value < 0) {
        continue;
      }
      // Each character adds 6 bits; after four of them the 24 bits are written as three bytes,
      // highest first.
      bits = (bits << 6) | static_cast<uint32_t>(value);
      if (++count == 4) {
        bytes.push_back(static_cast<uint8_t>(bits >> 16));
        bytes.push_back(static_cast<uint8_t>(bits >> 8));
        bytes.push_back(static_cast<uint8_t>(bits));
        bits = 0;
        count = 0;
      }
    }
    // A trailing group of two characters (12 bits) gives one byte and one of three (18 bits) gives
    // two. Shifting by 6 * (4 - count) lines the bits up as if the group were full: two characters
    // shift by 12, so bits >> 16 is their byte. A single leftover character gives nothing.
    if (count >= 2) {
      bits <<= 6 * (4 - count);
      bytes.push_back(static_cast<uint8_t>(bits >> 16));
      if (count == 3) {
        bytes.push_back(static_cast<uint8_t>(bits >> 8));
      }
    }
    return bytes;
  }
  bytes.reserve(payload.size());
  for (std::size_t i = 0; i < payload.size(); ++i) {
    // A '%' followed by two hex digits becomes one byte; any other '%' and every other character
    // pass through unchanged.
    if (payload[i] == '%' && i + 2 < payload.size() && HexValue(payload[i + 1]) >= 0 &&
        HexValue(payload[i + 2]) >= 0) {
      bytes.push_back(static_cast<uint8_t>(HexValue(payload[i + 1]) * 16 + HexValue(payload[i + 2])));
      i += 2;
    } else {
      bytes.push_back(static_cast<uint8_t>(payload[i]));
    }
  }
  return bytes;
}

std::optional<DeclaredSize> DeclaredPictureSize(const std::vector<uint8_t>& bytes) {
  static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // A PNG starts with its signature, then the IHDR chunk's length at 8 and type at 12; width and
  // height follow, big-endian, at 16 and 20.
  if (bytes.size() >= 24 && std::memcmp(bytes.data(), kPng, 8) == 0 &&
      std::memcmp(bytes.data() + 12, "IHDR", 4) == 0) {
    return DeclaredSize{ReadBigEndian32(&bytes[16]), ReadBigEndian32(&bytes[20])};
  }
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    return JpegSize(bytes);
  }
  if (bytes.size() >= 10 && (std::memcmp(bytes.data(), "GIF87a", 6) == 0 ||
                             std::memcmp(bytes.data(), "GIF89a", 6) == 0)) {
    // A GIF's logical screen width and height are little-endian at 6 and 8.
    return DeclaredSize{ReadU16(&bytes[6]), ReadU16(&bytes[8])};
  }
  // The info header size at 14 must be at least 40, which excludes the 12-byte core header. Width
  // and height at 18 and 22 are signed, and a negative height (top-down rows) is reported by its
  // magnitude.
  if (bytes.size() >= 26 && bytes[0] == 'B' && bytes[1] == 'M' && ReadU32(&bytes[14]) >= 40) {
    return DeclaredSize{static_cast<uint64_t>(std::llabs(int64_t{ReadS32(&bytes[18])})),
                        static_cast<uint64_t>(std::llabs(int64_t{ReadS32(&bytes[22])}))};
  }
  return std::nullopt;
}

}  // namespace zelmor
