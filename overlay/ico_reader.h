// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zelmor {

// What is wrong with an ICO file as a whole, as both the overlay engine and the
// inspector see it. The reading steps below return these instead of showing
// messages, so that each front end words them its own way.
enum class IcoFault {
  kNone,
  kMissing,             // no file or folder at the path
  kCannotOpen,          // a folder, no permission, or longer than 32-bit offsets reach
  kTooSmall,            // shorter than the 6-byte header
  kNotIcon,             // idType is not 1 (nor 2, where cursors are taken)
  kNoEntries,           // idCount is 0
  kTruncatedDirectory,  // the directory runs past the end
};

// The overlay engine's message for `fault` (kNone has none: an empty text).
const char* IcoFaultText(IcoFault fault);

// One ICONDIRENTRY as stored, every field as written.
struct IcoDirEntry {
  uint8_t width = 0;  // 0 stands for 256
  uint8_t height = 0;
  uint8_t colorCount = 0;
  uint8_t reserved = 0;
  uint16_t planes = 0;
  uint16_t bitCount = 0;
  uint32_t bytesInRes = 0;
  uint32_t imageOffset = 0;
};

inline constexpr uint64_t kIcoHeaderBytes = 6;
inline constexpr uint64_t kIcoDirEntryBytes = 16;

// Reads the file at `path` whole and closes it; no message. kMissing or
// kCannotOpen (with `bytes` untouched) when it cannot be had. A short read
// leaves zeros at the end. A FileError while taking the length or reading
// propagates.
IcoFault ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes);

inline constexpr uint16_t kIcoIconType = 1;
inline constexpr uint16_t kIcoCursorType = 2;

// Which idType values a reader takes. The overlay engine redraws icons only;
// readers that merely look (inspect, extract) take cursors too, whose
// directory is the icon's with the hotspot in place of planes and bit count.
enum class IcoDirectoryKinds { kIconOnly, kIconOrCursor };

// Checks the header and that the whole directory lies inside `bytes`.
// kNotIcon for an idType that `kinds` does not take.
IcoFault CheckIcoDirectory(std::span<const uint8_t> bytes,
                           IcoDirectoryKinds kinds = IcoDirectoryKinds::kIconOnly);

// A cursor's hotspot, in pixels from the image's top-left corner.
struct CursorHotspot {
  uint16_t x = 0;
  uint16_t y = 0;
};

// The hotspot of directory entry `index` (below idCount) when `bytes` is a
// cursor (idType 2): its wPlanes and wBitCount. Nothing for an icon.
std::optional<CursorHotspot> ReadCursorHotspot(std::span<const uint8_t> bytes, uint32_t index);

// Directory entry `index` of bytes that CheckIcoDirectory accepted, for an
// index below idCount. Throws std::invalid_argument for an index past the
// directory's end.
IcoDirEntry ReadIcoDirEntry(std::span<const uint8_t> bytes, uint32_t index);

// An ICO file held whole in memory, its header and directory checked: the
// directory of `entryCount` entries lies inside `bytes`.
struct IcoFileImage {
  std::vector<uint8_t> bytes;
  uint16_t entryCount = 0;
};

// Reads the ICO file at `path` whole, closes it and checks its header and
// directory. On a fault shows its message (ShowMessage) and returns nothing.
// A FileError while taking the length or reading propagates.
std::optional<IcoFileImage> ReadIcoFile(const std::string& path);

// The image block of directory entry `index` (below entryCount), or nothing
// when it reaches past the end of the file.
std::optional<std::span<const uint8_t>> IconEntryBytes(const IcoFileImage& file, uint32_t index);

// The same for a directory entry of any file: nothing when the block reaches
// past the end of `bytes`.
std::optional<std::span<const uint8_t>> IconEntryBytes(std::span<const uint8_t> bytes,
                                                       const IcoDirEntry& entry);

}  // namespace zelmor
