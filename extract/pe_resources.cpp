// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/pe_resources.h"

#include <optional>
#include <set>

#include "bytes/little_endian.h"

namespace zelmor {
namespace {

// The resource table is entry 2 of the optional header's data directories.
constexpr uint32_t kResourceDirectoryIndex = 2;
// Each 40-byte section header gives its virtual address at 12, its raw data size at 16 and its raw
// data offset at 20.
constexpr uint64_t kSectionHeaderBytes = 40;
// A directory's 16 bytes end with its counts of named and numbered entries, at 12 and 14. Its
// 8-byte entries follow it directly.
constexpr uint64_t kDirectoryBytes = 16;
constexpr uint64_t kDirectoryEntryBytes = 8;
// A data entry starts with the data's RVA and then its size.
constexpr uint64_t kDataEntryBytes = 16;
// In a directory entry, the high bit marks a string name or a subdirectory. The low 31 bits are
// then an offset from the tree's start.
constexpr uint32_t kHighBit = 0x80000000u;
constexpr int kLevels = 3;  // type, name, language
// Every resource is looked up among the sections; real programs have a few.
constexpr uint16_t kMaxSections = 256;

struct Section {
  uint32_t virtualAddress = 0;
  uint32_t rawSize = 0;
  uint32_t rawOffset = 0;
};

// Single-use parser. ReadHeaders fills sections_ and tree_, then Walk descends the tree and Leaf
// collects each resource. error_ is the caller's object, and its first message wins.
class Reader {
 public:
  Reader(std::span<const uint8_t> bytes, PeResourceError& error) : bytes_(bytes), error_(error) {}

  std::vector<PeResource> Run() {
    // A file without a resource directory yields an empty list with no error.
    if (!ReadHeaders() || !found_) {
      return {};
    }
    ResourceKey none;
    // The root directory sits at tree offset 0 and has no type or name yet.
    Walk(0, 0, none, none);
    if (!error_.text.empty()) {
      return {};
    }
    return std::move(resources_);
  }

 private:
  bool Fail(const std::string& text) {
    if (error_.text.empty()) {
      error_.text = text;
    }
    return false;
  }

  // Written as a subtraction so that offset plus count cannot overflow.
  bool Has(uint64_t offset, uint64_t count) const {
    return offset <= bytes_.size() && count <= bytes_.size() - offset;
  }

  bool ReadHeaders() {
    if (!Has(0, 0x40)) {
      return Fail("The program file is cut short (no DOS header).");
    }
    // The PE header's file offset is stored at 0x3C. Its first four bytes must be "PE" followed by
    // two zero bytes.
    const uint64_t pe = ReadU32(bytes_.data() + 0x3C);
    if (!Has(pe, 24) || ReadU32(bytes_.data() + pe) != 0x00004550) {
      return Fail("The program file has no PE header inside it.");
    }
    // The section count is at pe+6 and the optional header size at pe+20. The optional header
    // starts 24 bytes in, after the signature and the 20-byte file header.
    const uint16_t sections = ReadU16(bytes_.data() + pe + 6);
    if (sections > kMaxSections) {
      return Fail("The program file has " + std::to_string(sections) + " sections, more than " +
                  std::to_string(kMaxSections) + ".");
    }
    const uint16_t optionalBytes = ReadU16(bytes_.data() + pe + 20);
    const uint64_t optional = pe + 24;
    if (!Has(optional, optionalBytes) || optionalBytes < 2) {
      return Fail("The program file is cut short (optional header).");
    }
    const uint16_t magic = ReadU16(bytes_.data() + optional);
    uint64_t countAt = 0;
    // PE32 and PE32+ keep the data directory count at different offsets, 92 and 108, because PE32+
    // widens some earlier fields.
    if (magic == 0x10B) {
      countAt = 92;
    } else if (magic == 0x20B) {
      countAt = 108;
    } else {
      return Fail("The program file's optional header is neither PE32 nor PE32+.");
    }
    const uint64_t sectionTable = optional + optionalBytes;
    // With at most 256 sections, the product stays small.
    if (!Has(sectionTable, kSectionHeaderBytes * sections)) {
      return Fail("The program file is cut short (section table).");
    }
    for (uint16_t i = 0; i < sections; ++i) {
      const uint8_t* s = bytes_.data() + sectionTable + kSectionHeaderBytes * i;
      sections_.push_back({ReadU32(s + 12), ReadU32(s + 16), ReadU32(s + 20)});
    }
    // The data directories follow their count inside the optional header.
    if (countAt + 4 > optionalBytes ||
        ReadU32(bytes_.data() + optional + countAt) <= kResourceDirectoryIndex ||
        countAt + 4 + 8 * (kResourceDirectoryIndex + 1) > optionalBytes) {
      // An optional header too short to hold entry 2, or a count of two or fewer, means the file
      // has no resources. This is success, and found_ stays false.
      return true;  // no resource directory
    }
    const uint8_t* entry = bytes_.data() + optional + countAt + 4 + 8 * kResourceDirectoryIndex;
    const uint32_t rva = ReadU32(entry);
    const uint32_t size = ReadU32(entry + 4);
    // An all-zero entry also means the file has no resources.
    if (rva == 0 && size == 0) {
      return true;
    }
    // The tree's own offsets count from its start and reach to the end of
    // the section holding it.
    for (const Section& s : sections_) {
      // The first section whose raw data holds the RVA is used. Example: an RVA of 0x5010 in a
      // section at 0x5000 with 0x800 raw bytes at file offset 0x400 gives a tree at file offset
      // 0x410, 0x7F0 bytes long.
      if (rva >= s.virtualAddress && rva - s.virtualAddress < s.rawSize) {
        const uint64_t start = uint64_t{s.rawOffset} + (rva - s.virtualAddress);
        const uint64_t length = s.rawSize - (rva - s.virtualAddress);
        if (!Has(start, length)) {
          return Fail("The program file's resource section reaches past its end.");
        }
        tree_ = bytes_.subspan(start, length);
        found_ = true;
        return true;
      }
    }
    return Fail("The program file's resources lie outside every section.");
  }

  // The file bytes at `rva`, `size` long, when a section holds them whole.
  std::optional<std::span<const uint8_t>> Map(uint32_t rva, uint32_t size) const {
    for (const Section& s : sections_) {
      // The size is tested by subtraction so that rva + size cannot overflow. The range must lie
      // whole in one section's raw data, and then inside the file.
      if (rva >= s.virtualAddress && rva - s.virtualAddress < s.rawSize &&
          size <= s.rawSize - (rva - s.virtualAddress)) {
        const uint64_t start = uint64_t{s.rawOffset} + (rva - s.virtualAddress);
        if (Has(start, size)) {
          return bytes_.subspan(start, size);
        }
      }
    }
    return std::nullopt;
  }

  bool TreeHas(uint64_t offset, uint64_t count) const {
    return offset <= tree_.size() && count <= tree_.size() - offset;
  }

  // A field with the high bit clear is a numeric ID. A set bit gives a tree offset to a 16-bit
  // unit count followed by that many UTF-16 units.
  bool ReadKey(uint32_t field, ResourceKey& key) {
    if ((field & kHighBit) == 0) {
      key.isNumber = true;
      key.number = field;
      return true;
    }
    const uint64_t at = field & ~kHighBit;
    if (!TreeHas(at, 2) || !TreeHas(at + 2, 2 * uint64_t{ReadU16(tree_.data() + at)})) {
      return Fail("A resource name in the program file lies outside its resources.");
    }
    key.isNumber = false;
    key.text = Utf8(tree_.data() + at + 2, ReadU16(tree_.data() + at));
    return true;
  }

  // Converts little-endian UTF-16 to UTF-8. The pair D83D DE00 gives U+1F600, which is written as
  // F0 9F 98 80.
  static std::string Utf8(const uint8_t* units, uint16_t count) {
    std::string text;
    for (uint16_t i = 0; i < count; ++i) {
      uint32_t c = ReadU16(units + 2 * i);
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < count) {
        const uint32_t low = ReadU16(units + 2 * (i + 1));
        if (low >= 0xDC00 && low < 0xE000) {
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          ++i;
        }
      }
      if (c >= 0xD800 && c < 0xE000) {
        c = 0xFFFD;  // a lone surrogate
      }
      if (c < 0x80) {
        text += static_cast<char>(c);
      } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return text;
  }

  void Walk(uint64_t offset, int level, const ResourceKey& type, const ResourceKey& name) {
    // visited_ keeps every directory offset for the whole walk. A loop fails, and so do two
    // entries that share one directory.
    if (!visited_.insert(offset).second) {
      Fail("The program file's resource tree loops back on itself.");
      return;
    }
    if (!TreeHas(offset, kDirectoryBytes)) {
      Fail("A resource directory in the program file lies outside its resources.");
      return;
    }
    const uint8_t* dir = tree_.data() + offset;
    // The named and numbered counts are summed in 64 bits, so at most 131070 entries are checked
    // against the tree.
    const uint64_t count = uint64_t{ReadU16(dir + 12)} + ReadU16(dir + 14);
    if (!TreeHas(offset + kDirectoryBytes, kDirectoryEntryBytes * count)) {
      Fail("A resource directory in the program file runs past its resources.");
      return;
    }
    // The loop also stops on a fault raised inside a nested call.
    for (uint64_t i = 0; i < count && error_.text.empty(); ++i) {
      // entries_ counts entries across all levels, so the walk reads at most kMaxResourceEntries
      // of them in total.
      if (++entries_ > kMaxResourceEntries) {
        Fail("The program file holds more than " + std::to_string(kMaxResourceEntries) +
             " resources.");
        return;
      }
      const uint8_t* entry = dir + kDirectoryBytes + kDirectoryEntryBytes * i;
      ResourceKey key;
      if (!ReadKey(ReadU32(entry), key)) {
        return;
      }
      const uint32_t target = ReadU32(entry + 4);
      const bool subdirectory = (target & kHighBit) != 0;
      // Entries at levels 0 and 1 must point to subdirectories, and entries at level 2 to data
      // entries. Any other shape fails.
      if (subdirectory != (level < kLevels - 1)) {
        Fail("The program file's resource tree is not three levels deep.");
        return;
      }
      // The key is the type at level 0, the name at level 1 and the language at level 2.
      if (level == 0) {
        Walk(target & ~kHighBit, 1, key, name);
      } else if (level == 1) {
        Walk(target & ~kHighBit, 2, type, key);
      } else {
        Leaf(target, type, name, key);
      }
    }
  }

  void Leaf(uint32_t at, const ResourceKey& type, const ResourceKey& name,
            const ResourceKey& language) {
    if (!TreeHas(at, kDataEntryBytes)) {
      Fail("A resource entry in the program file lies outside its resources.");
      return;
    }
    const uint32_t rva = ReadU32(tree_.data() + at);
    const uint32_t size = ReadU32(tree_.data() + at + 4);
    const std::optional<std::span<const uint8_t>> data = Map(rva, size);
    if (!data) {
      Fail("A resource's " + std::to_string(size) +
           " bytes lie outside the program file's sections or past its end.");
      return;
    }
    // A language named by a string is stored as 0. The data span points into the caller's bytes,
    // so those bytes must outlive the results.
    resources_.push_back({type, name, language.isNumber ? language.number : 0, *data});
  }

  std::span<const uint8_t> bytes_;
  PeResourceError& error_;
  std::vector<Section> sections_;
  std::span<const uint8_t> tree_;
  bool found_ = false;
  std::set<uint64_t> visited_;
  uint32_t entries_ = 0;
  std::vector<PeResource> resources_;
};

}  // namespace

// Only the two leading bytes are checked. ReadPeResources rejects anything further that is wrong.
bool LooksLikePeFile(std::span<const uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z';
}

std::vector<PeResource> ReadPeResources(std::span<const uint8_t> bytes, PeResourceError& error) {
  error.text.clear();
  return Reader(bytes, error).Run();
}

}  // namespace zelmor
