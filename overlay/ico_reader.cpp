// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/ico_reader.h"

#include <limits>
#include <memory>
#include <stdexcept>

#include "bytes/little_endian.h"
#include "platform/files.h"
#include "platform/messages.h"

namespace zelmor {

// Returns the overlay engine's wording for each fault. A value outside the enumeration falls past
// the switch and gets the same empty text as kNone.
const char* IcoFaultText(IcoFault fault) {
  switch (fault) {
    case IcoFault::kNone:
      return "";
    case IcoFault::kMissing:
      return "File does not exist.";
    case IcoFault::kCannotOpen:
      return "Failed to open input ICO file.";
    case IcoFault::kTooSmall:
      return "Invalid ICO file (too small).";
    case IcoFault::kNotIcon:
      return "Not a valid ICO file.";
    case IcoFault::kNoEntries:
      return "ICO file contains no icons.";
    case IcoFault::kTruncatedDirectory:
      return "Invalid ICO file (truncated directory).";
  }
  return "";
}

// Existence is tested before opening, so a missing path (kMissing) is told apart from one that
// exists but will not open (kCannotOpen). `bytes` is assigned only on success, so every fault
// leaves it untouched.
IcoFault ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
  if (!PathExists(path)) {
    return IcoFault::kMissing;
  }
  std::unique_ptr<InputFile> file = InputFile::Open(path);
  if (!file) {
    return IcoFault::kCannotOpen;
  }
  const uint64_t length = file->Length();
  // Offsets inside an ICO are 32-bit; a larger file cannot be one we read
  // faithfully, and reading through the low 32 bits of its length would
  // silently take a different file.
  if (length > std::numeric_limits<uint32_t>::max()) {
    return IcoFault::kCannotOpen;
  }
  // A zero-length file reads as an empty vector with kNone; CheckIcoDirectory then turns it into
  // kTooSmall.
  std::vector<uint8_t> whole(static_cast<std::size_t>(length));
  file->Read(whole.data(), whole.size());
  bytes = std::move(whole);
  return IcoFault::kNone;
}

IcoFault CheckIcoDirectory(std::span<const uint8_t> bytes, IcoDirectoryKinds kinds) {
  if (bytes.size() < kIcoHeaderBytes) {
    return IcoFault::kTooSmall;
  }
  const uint16_t type = ReadU16(bytes.data() + 2);
  // idType lies at offset 2. Type 2 passes only when the caller asked for kIconOrCursor; the
  // default kIconOnly rejects cursors as kNotIcon.
  if (type != kIcoIconType && !(kinds == IcoDirectoryKinds::kIconOrCursor && type == kIcoCursorType)) {
    return IcoFault::kNotIcon;
  }
  const uint16_t count = ReadU16(bytes.data() + 4);
  if (count == 0) {
    return IcoFault::kNoEntries;
  }
  // The arithmetic is in uint64_t and idCount is at most 65535, so this cannot wrap. For example,
  // 3 entries need 6 + 48 = 54 bytes.
  if (kIcoHeaderBytes + kIcoDirEntryBytes * count > bytes.size()) {
    return IcoFault::kTruncatedDirectory;
  }
  return IcoFault::kNone;
}

// Checks only the header's length and type, not the directory. An index past the bytes therefore
// throws from ReadIcoDirEntry. x comes from the stored wPlanes and y from wBitCount.
std::optional<CursorHotspot> ReadCursorHotspot(std::span<const uint8_t> bytes, uint32_t index) {
  if (bytes.size() < kIcoHeaderBytes || ReadU16(bytes.data() + 2) != kIcoCursorType) {
    return std::nullopt;
  }
  const IcoDirEntry entry = ReadIcoDirEntry(bytes, index);
  return CursorHotspot{entry.planes, entry.bitCount};
}

IcoDirEntry ReadIcoDirEntry(std::span<const uint8_t> bytes, uint32_t index) {
  // Computed in 64 bits so that even index 0xFFFFFFFF cannot wrap. For example, entry 2 starts at
  // 6 + 32 = 38 and needs 54 bytes.
  const uint64_t at = kIcoHeaderBytes + kIcoDirEntryBytes * index;
  if (at + kIcoDirEntryBytes > bytes.size()) {
    throw std::invalid_argument("ReadIcoDirEntry: no such directory entry");
  }
  const uint8_t* p = bytes.data() + at;
  // Fields are in stored order: four single bytes, then little-endian wPlanes, wBitCount,
  // dwBytesInRes and dwImageOffset.
  return IcoDirEntry{p[0],           p[1],           p[2],           p[3],
                     ReadU16(p + 4), ReadU16(p + 6), ReadU32(p + 8), ReadU32(p + 12)};
}

std::optional<IcoFileImage> ReadIcoFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  IcoFault fault = ReadFileBytes(path, bytes);
  if (fault == IcoFault::kNone) {
    fault = CheckIcoDirectory(bytes);
  }
  if (fault != IcoFault::kNone) {
    // An empty directory is a file we understood that holds nothing to draw.
    ShowMessage(IcoFaultText(fault),
                fault == IcoFault::kNoEntries ? MessageIcon::kWarning : MessageIcon::kError);
    return std::nullopt;
  }
  // Known to be nonzero, with the whole directory inside `bytes`, because CheckIcoDirectory
  // passed.
  const uint16_t count = ReadU16(bytes.data() + 4);
  return IcoFileImage{std::move(bytes), count};
}

std::optional<std::span<const uint8_t>> IconEntryBytes(const IcoFileImage& file, uint32_t index) {
  // Checked against idCount, which is stricter than ReadIcoDirEntry's own test, since the file may
  // hold bytes past the directory.
  if (index >= file.entryCount) {
    throw std::invalid_argument("IconEntryBytes: no such directory entry");
  }
  return IconEntryBytes(file.bytes, ReadIcoDirEntry(file.bytes, index));
}

std::optional<std::span<const uint8_t>> IconEntryBytes(std::span<const uint8_t> bytes,
                                                       const IcoDirEntry& entry) {
  // Widened before adding so that a large offset plus length cannot wrap. For example, 0xFFFFFFF0
  // + 0x20 would give 0x10 in 32 bits. A zero-length block at the very end yields an empty span,
  // not nothing.
  if (uint64_t{entry.imageOffset} + entry.bytesInRes > bytes.size()) {
    return std::nullopt;
  }
  return bytes.subspan(entry.imageOffset, entry.bytesInRes);
}

}  // namespace zelmor
