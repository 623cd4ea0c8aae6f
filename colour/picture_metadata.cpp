// SPDX-License-Identifier: GPL-3.0-or-later
// Orientation and colour read straight from the container of each format.
// Qt 6.4 reports an EXIF orientation only for JPEG and TIFF and hands out an
// embedded profile only through QColorSpace, which drops what it cannot
// parse (LUT profiles among them); reading the few blocks ourselves gives
// every format the same rules and the raw profile bytes lcms2 needs.
#include "colour/picture_metadata.h"

#include <cstring>
#include <map>

#include "colour/tiff_tags.h"
#include "colour/zlib_inflate.h"

namespace zelmor {
namespace {

using Bytes = std::span<const uint8_t>;

// Reads four bytes, most significant first; the caller must make sure four bytes remain.
uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

uint32_t LittleEndian32(const uint8_t* p) {
  return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// False for a span shorter than `length`, so no caller reads past the end of the file.
bool StartsWith(Bytes bytes, const char* text, std::size_t length) {
  return bytes.size() >= length && std::memcmp(bytes.data(), text, length) == 0;
}

// ---- PNG ----

void ReadPng(Bytes file, PictureMetadata& out) {
  // Colour chunks are gathered here over the whole scan and handed out only at the end, and only
  // if one was accepted.
  PngColourChunks chunks;
  bool anyColour = false;
  bool seenData = false;
  // Skips the 8-byte signature. Each chunk is a length, a type, its data and a CRC: 12 bytes plus
  // its data.
  uint64_t at = 8;
  while (at + 12 <= file.size()) {
    const uint64_t length = BigEndian32(&file[at]);
    // The loop guard keeps file.size() - at - 12 from going below zero, so a huge declared length
    // cannot overflow the sum. A truncated chunk ends the scan.
    if (length > file.size() - at - 12) {
      break;
    }
    const Bytes typeAndData = file.subspan(at + 4, 4 + length);
    const Bytes data = typeAndData.subspan(4);
    const uint32_t crc = BigEndian32(&file[at + 8 + length]);
    at += 12 + length;
    const auto is = [&typeAndData](const char* type) {
      return std::memcmp(typeAndData.data(), type, 4) == 0;
    };
    if (is("IEND")) {
      break;
    }
    // Colour chunks that come after the first IDAT are ignored, because PNG places them before the
    // image data.
    if (is("IDAT")) {
      seenData = true;
      continue;
    }
    // libpng drops an ancillary chunk whose checksum is wrong; so do we.
    const bool wanted =
        is("eXIf") || (!seenData && (is("iCCP") || is("sRGB") || is("gAMA") || is("cHRM")));
    // The CRC is computed only for chunks that are wanted.
    if (!wanted || Crc32(typeAndData) != crc) {
      continue;
    }
    if (is("eXIf")) {
      if (const auto orientation = ExifOrientation(data)) {
        out.orientation = *orientation;
      }
    } else if (is("iCCP")) {
      // A name of 1 to 79 bytes, its terminator, method 0, then zlib data.
      const void* end = std::memchr(data.data(), 0, std::min<std::size_t>(data.size(), 80));
      // No terminator in the first 80 bytes means the name is longer than 79 bytes, and the chunk
      // is skipped.
      if (end == nullptr) {
        continue;
      }
      const std::size_t nameLength = static_cast<const uint8_t*>(end) - data.data();
      // The method byte follows the terminator and must be 0. For the name "ICC", nameLength is 3,
      // the method is data[4] and the zlib data starts at data[5].
      if (nameLength + 2 > data.size() || data[nameLength + 1] != 0) {
        continue;
      }
      // A profile that fails to inflate leaves any earlier one in place.
      if (auto profile = InflateZlib(data.subspan(nameLength + 2), kMaxIccProfileBytes)) {
        out.colour.iccProfile = std::move(*profile);
      }
    } else if (is("sRGB")) {
      // The chunk holds exactly one byte, the rendering intent.
      chunks.srgb = data.size() == 1;
      anyColour = anyColour || chunks.srgb;
    } else if (is("gAMA") && data.size() == 4) {
      // The exponent times 100000, for example 45455 for 1/2.2. PngStep rejects 0.
      chunks.gamma = BigEndian32(data.data());
      anyColour = true;
    } else if (is("cHRM") && data.size() == 32) {
      std::array<uint32_t, 8> values{};
      for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = BigEndian32(&data[i * 4]);
      }
      chunks.chromaticities = values;
      anyColour = true;
    }
  }
  // Without an accepted colour chunk, `png` stays empty and PictureStep moves on to CICP.
  if (anyColour) {
    out.colour.png = chunks;
  }
}

// ---- JPEG ----

void ReadJpeg(Bytes file, PictureMetadata& out) {
  // ICC profiles longer than one marker holds come in numbered pieces.
  std::map<uint8_t, Bytes> iccPieces;
  uint8_t iccCount = 0;
  bool iccBroken = false;
  bool haveExif = false;
  // Skips the SOI marker.
  uint64_t at = 2;
  while (at + 4 <= file.size()) {
    if (file[at] != 0xFF) {
      break;
    }
    const uint8_t marker = file[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    // TEM and the RST markers carry no length field.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) {
      break;  // the entropy-coded data begins; metadata markers come before it
    }
    // The length counts its own two bytes, so a payload is length - 2 bytes long.
    const uint64_t length = uint64_t{file[at + 2]} << 8 | file[at + 3];
    if (length < 2 || length > file.size() - at - 2) {
      break;
    }
    const Bytes payload = file.subspan(at + 4, length - 2);
    at += 2 + length;
    // Only the first Exif APP1 segment is read.
    if (marker == 0xE1 && !haveExif && StartsWith(payload, "Exif\0\0", 6)) {
      haveExif = true;
      if (const auto orientation = ExifOrientation(payload)) {
        out.orientation = *orientation;
      }
    } else if (marker == 0xE2 && StartsWith(payload, "ICC_PROFILE\0", 12) && payload.size() >= 14) {
      const uint8_t sequence = payload[12];
      const uint8_t count = payload[13];
      // A piece must have a sequence number from 1 to count, the same count as the others, and a
      // number not seen before.
      if (sequence == 0 || sequence > count || (iccCount != 0 && count != iccCount) ||
          iccPieces.count(sequence) != 0) {
        iccBroken = true;
      }
      iccCount = count;
      iccPieces[sequence] = payload.subspan(14);
    }
  }
  // With valid numbering, size equal to count means every piece arrived. With count 3 and only
  // pieces 1 and 3 found, the size is 2 and nothing is kept.
  if (iccBroken || iccCount == 0 || iccPieces.size() != iccCount) {
    return;
  }
  std::vector<uint8_t> profile;
  // A std::map iterates in ascending sequence, so the pieces join in order whatever their order in
  // the file.
  for (const auto& [sequence, piece] : iccPieces) {
    if (profile.size() + piece.size() > kMaxIccProfileBytes) {
      return;
    }
    profile.insert(profile.end(), piece.begin(), piece.end());
  }
  out.colour.iccProfile = std::move(profile);
}

// ---- WebP ----

void ReadWebp(Bytes file, PictureMetadata& out) {
  // Skips the 12-byte RIFF header.
  uint64_t at = 12;
  while (at + 8 <= file.size()) {
    const uint64_t length = LittleEndian32(&file[at + 4]);
    if (length > file.size() - at - 8) {
      break;
    }
    const Bytes fourcc = file.subspan(at, 4);
    const Bytes data = file.subspan(at + 8, length);
    // Chunks are padded to an even length.
    at += 8 + length + (length & 1);
    if (StartsWith(fourcc, "EXIF", 4)) {
      if (const auto orientation = ExifOrientation(data)) {
        out.orientation = *orientation;
      }
    } else if (StartsWith(fourcc, "ICCP", 4) && length <= kMaxIccProfileBytes) {
      // A later ICCP chunk replaces an earlier one.
      out.colour.iccProfile.assign(data.begin(), data.end());
    }
  }
}

// ---- TIFF ----

void ReadTiff(Bytes file, PictureMetadata& out) {
  // A TIFF file has EXIF's layout, so the whole file is read as EXIF.
  if (const auto orientation = ExifOrientation(file)) {
    out.orientation = *orientation;
  }
  constexpr uint16_t kIccProfileTag = 34675;
  uint16_t type = 0;
  uint32_t count = 0;
  bool bigEndian = false;
  const auto profile = FindTiffTag(file, kIccProfileTag, type, count, bigEndian);
  // The profile must be stored as TIFF type BYTE (1) or UNDEFINED (7).
  if (profile && (type == 1 || type == 7) && profile->size() <= kMaxIccProfileBytes) {
    out.colour.iccProfile.assign(profile->begin(), profile->end());
  }
}

}  // namespace

// The format is picked by its signature. Any other file gives default metadata.
PictureMetadata ReadPictureMetadata(std::span<const uint8_t> file) {
  PictureMetadata out;
  if (StartsWith(file, "\x89PNG\r\n\x1A\n", 8)) {
    ReadPng(file, out);
  } else if (StartsWith(file, "\xFF\xD8", 2)) {
    ReadJpeg(file, out);
  } else if (StartsWith(file, "RIFF", 4) && file.size() >= 12 &&
             std::memcmp(&file[8], "WEBP", 4) == 0) {
    ReadWebp(file, out);
  } else if (StartsWith(file, "II*\0", 4) || StartsWith(file, "MM\0*", 4)) {
    ReadTiff(file, out);
  }
  return out;
}

}  // namespace zelmor
