// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/pe_builder.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <tuple>

namespace zelmor::testing {
namespace {

// Writes the low 16 bits little-endian at a fixed position; out must already reach at + 1, which
// Build ensures by sizing the file before any write.
void Put16(std::vector<uint8_t>& out, std::size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& out, std::size_t at, uint32_t v) {
  Put16(out, at, v & 0xFFFF);
  Put16(out, at + 2, v >> 16);
}

// The top byte is widened to uint32_t before its shift by 24, so the result stays unsigned.
uint32_t Get32(const std::vector<uint8_t>& in, std::size_t at) {
  return in[at] | (in[at + 1] << 8) | (in[at + 2] << 16) | (uint32_t{in[at + 3]} << 24);
}

// In a directory entry this bit marks a key that is a name offset, or a target that is a
// subdirectory rather than a data entry.
constexpr uint32_t kHighBit = 0x80000000u;

std::size_t Align(std::size_t v, std::size_t to) {
  return (v + to - 1) / to * to;
}

}  // namespace

PeBuilder& PeBuilder::Add(uint32_t type, uint32_t id, uint16_t language,
                          std::vector<uint8_t> data) {
  leaves_.push_back({type, id, {}, language, std::move(data)});
  return *this;
}

PeBuilder& PeBuilder::AddNamed(uint32_t type, const std::u16string& name, uint16_t language,
                               std::vector<uint8_t> data) {
  leaves_.push_back({type, 0, name, language, std::move(data)});
  return *this;
}

std::vector<PeBuilder::Leaf> PeBuilder::Sorted() const {
  std::vector<Leaf> sorted = leaves_;
  // Named entries come first in a directory, then numbered ones ascending.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Leaf& a, const Leaf& b) {
    // name.empty() is false for named leaves, so they sort before the numbered ones of a type;
    // stable_sort keeps leaves with equal keys in the order added.
    return std::make_tuple(a.type, a.name.empty(), a.name, a.id, a.language) <
           std::make_tuple(b.type, b.name.empty(), b.name, b.id, b.language);
  });
  return sorted;
}

// Computes every offset first, relative to the section start: root, type directories, language
// directories, 16-byte data entries, name strings, then 4-aligned data. Only then are headers and
// tree written.
std::vector<uint8_t> PeBuilder::Build() const {
  const std::vector<Leaf> leaves = Sorted();
  // Directory sizes: the root, one per type, one per (type, name).
  std::map<uint32_t, std::vector<std::size_t>> byType;
  for (std::size_t i = 0; i < leaves.size(); ++i) byType[leaves[i].type].push_back(i);
  // A directory is a 16-byte header plus 8 bytes per entry, so two types make a 32-byte root.
  std::size_t at = 16 + 8 * byType.size();
  std::map<uint32_t, std::size_t> typeDir;
  for (const auto& [type, members] : byType) {
    typeDir[type] = at;
    std::size_t names = 0;
    for (std::size_t k = 0; k < members.size(); ++k) {
      const Leaf& l = leaves[members[k]];
      // Counts distinct (name, id) pairs, which sorting makes adjacent: icon 1 in two languages
      // plus icon 2 gives names = 2.
      if (k == 0 || leaves[members[k - 1]].name != l.name || leaves[members[k - 1]].id != l.id) {
        ++names;
      }
    }
    at += 16 + 8 * names;
  }
  // One language directory per (type, name), each with its languages.
  std::vector<std::size_t> langDir(leaves.size());
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    // A run's first leaf opens a language directory sized for the whole run; later leaves share
    // its offset, which the writing passes use to tell runs apart.
    const bool first = i == 0 || leaves[i - 1].type != leaves[i].type ||
                       leaves[i - 1].name != leaves[i].name || leaves[i - 1].id != leaves[i].id;
    if (first) {
      std::size_t n = 0;
      for (std::size_t j = i; j < leaves.size() && leaves[j].type == leaves[i].type &&
                              leaves[j].name == leaves[i].name && leaves[j].id == leaves[i].id;
           ++j) {
        ++n;
      }
      langDir[i] = at;
      at += 16 + 8 * n;
    } else {
      langDir[i] = langDir[i - 1];
    }
  }
  const std::size_t dataEntries = at;
  at += 16 * leaves.size();
  std::vector<std::size_t> nameAt(leaves.size(), 0);
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    if (!leaves[i].name.empty()) {
      // A 16-bit length, then the UTF-16 units with no terminator, so u"ICO" takes 8 bytes.
      nameAt[i] = at;
      at += 2 + 2 * leaves[i].name.size();
    }
  }
  std::vector<std::size_t> dataAt(leaves.size());
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    at = Align(at, 4);
    dataAt[i] = at;
    at += leaves[i].data.size();
  }
  // Padded to the 0x200 file alignment; the max with 1 gives at = 0 one block of 0x200.
  const std::size_t sectionBytes = Align(std::max<std::size_t>(at, 1), 0x200);

  std::vector<uint8_t> file(kSection + sectionBytes, 0);
  file[0] = 'M';
  file[1] = 'Z';
  // e_lfanew points to the signature, whose bytes are P, E and two zeros.
  Put32(file, 0x3C, kPeHeader);
  Put32(file, kPeHeader, 0x00004550);
  // x86-64, one section, a 240-byte PE32+ optional header, and characteristics executable image,
  // large-address-aware and DLL.
  Put16(file, kPeHeader + 4, 0x8664);
  Put16(file, kPeHeader + 6, 1);
  Put16(file, kPeHeader + 20, 240);
  Put16(file, kPeHeader + 22, 0x2022);
  const std::size_t optional = kPeHeader + 24;
  // PE32+ magic; NumberOfRvaAndSizes at +108 makes all 16 data directories present.
  Put16(file, optional, 0x20B);
  Put32(file, optional + 32, 0x1000);  // section alignment
  Put32(file, optional + 36, 0x200);   // file alignment
  Put32(file, optional + 108, 16);
  // Data directory 2 (resources) points at the section and, like VirtualSize, takes the unpadded
  // layout size.
  Put32(file, kResourceDirectoryEntry, kSectionRva);
  Put32(file, kResourceDirectoryEntry + 4, static_cast<uint32_t>(at));
  const char name[] = ".rsrc";
  std::copy(name, name + 5, file.begin() + kSectionTable);
  Put32(file, kSectionTable + 8, static_cast<uint32_t>(at));
  Put32(file, kSectionTable + 12, kSectionRva);
  // The raw size is the padded one, stored from file offset kSection; 0x40000040 is initialized
  // data, readable.
  Put32(file, kSectionTable + 16, static_cast<uint32_t>(sectionBytes));
  Put32(file, kSectionTable + 20, kSection);
  Put32(file, kSectionTable + 36, 0x40000040);

  // Sets only the named and numbered counts at +12 and +14; the other header fields stay zero.
  const auto dir = [&](std::size_t offset, std::size_t named, std::size_t numbered) {
    Put16(file, kSection + offset + 12, static_cast<uint32_t>(named));
    Put16(file, kSection + offset + 14, static_cast<uint32_t>(numbered));
  };
  // Entry k sits at +16 + 8 * k: a key (id, or high bit plus name offset), then a target.
  const auto entry = [&](std::size_t offset, std::size_t k, uint32_t key, uint32_t target) {
    Put32(file, kSection + offset + 16 + 8 * k, key);
    Put32(file, kSection + offset + 16 + 8 * k + 4, target);
  };
  dir(0, 0, byType.size());
  std::size_t t = 0;
  for (const auto& [type, members] : byType) {
    entry(0, t++, type, kHighBit | static_cast<uint32_t>(typeDir[type]));
    std::size_t named = 0;
    std::size_t numbered = 0;
    std::size_t k = 0;
    for (std::size_t m = 0; m < members.size(); ++m) {
      const std::size_t i = members[m];
      // A leaf sharing the previous leaf's language directory has the same (name, id), so each
      // pair gets one entry, named ones first as sorted.
      if (m > 0 && langDir[members[m - 1]] == langDir[i]) continue;
      (leaves[i].name.empty() ? numbered : named)++;
      const uint32_t key =
          leaves[i].name.empty() ? leaves[i].id : kHighBit | static_cast<uint32_t>(nameAt[i]);
      entry(typeDir[type], k++, key, kHighBit | static_cast<uint32_t>(langDir[i]));
    }
    dir(typeDir[type], named, numbered);
  }
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    std::size_t first = i;
    while (first > 0 && langDir[first - 1] == langDir[i]) --first;
    if (first == i) {
      std::size_t n = 0;
      while (i + n < leaves.size() && langDir[i + n] == langDir[i]) ++n;
      dir(langDir[i], 0, n);
    }
    // Without the high bit the target is a data entry, not a directory.
    entry(langDir[i], i - first, leaves[i].language, static_cast<uint32_t>(dataEntries + 16 * i));
    // The RVA is the section RVA plus the offset; code page and reserved stay zero.
    Put32(file, kSection + dataEntries + 16 * i, kSectionRva + static_cast<uint32_t>(dataAt[i]));
    Put32(file, kSection + dataEntries + 16 * i + 4, static_cast<uint32_t>(leaves[i].data.size()));
    if (!leaves[i].name.empty()) {
      Put16(file, kSection + nameAt[i], static_cast<uint32_t>(leaves[i].name.size()));
      for (std::size_t c = 0; c < leaves[i].name.size(); ++c) {
        Put16(file, kSection + nameAt[i] + 2 + 2 * c, leaves[i].name[c]);
      }
    }
    std::copy(leaves[i].data.begin(), leaves[i].data.end(), file.begin() + kSection + dataAt[i]);
  }
  return file;
}

// Rebuilds the file and follows the target (+20) of entry 0 at each level to the first leaf's data
// entry; entries then run 16 bytes apart in sorted order.
std::size_t PeBuilder::DataEntryOffset(std::size_t index) const {
  const std::vector<uint8_t> file = Build();
  // The first data entry follows every directory; find it through the first
  // leaf's path: root entry 0 -> type directory entry 0 -> language entry 0.
  const std::size_t typeDir = Get32(file, kSection + 16 + 4) & ~kHighBit;
  const std::size_t langDir = Get32(file, kSection + typeDir + 16 + 4) & ~kHighBit;
  const std::size_t first = Get32(file, kSection + langDir + 16 + 4);
  if (index >= leaves_.size()) throw std::out_of_range("DataEntryOffset: no such resource");
  return kSection + first + 16 * index;
}

// An ICO has a 6-byte header with the count at 4, then 16-byte entries with size at +8 and offset
// at +12. A group entry keeps the first 12 bytes and ends in the icon's resource id, 14 bytes in
// all.
void AddIconGroup(PeBuilder& pe, uint32_t group, const std::vector<uint8_t>& ico, uint16_t firstId,
                  const std::u16string& groupName) {
  const uint32_t count = ico[4] | (ico[5] << 8);
  std::vector<uint8_t> dir(6 + 14 * count, 0);
  Put16(dir, 2, 1);
  Put16(dir, 4, count);
  for (uint32_t i = 0; i < count; ++i) {
    const std::size_t e = 6 + 16 * i;
    std::copy(ico.begin() + e, ico.begin() + e + 12, dir.begin() + 6 + 14 * i);
    Put16(dir, 6 + 14 * i + 12, firstId + i);
    const uint32_t size = Get32(ico, e + 8);
    const uint32_t offset = Get32(ico, e + 12);
    // Type 3 is RT_ICON and 14 is RT_GROUP_ICON, both in language 0x409; each icon's bytes are cut
    // from the ICO at its offset.
    pe.Add(3, firstId + i, 0x409,
           std::vector<uint8_t>(ico.begin() + offset, ico.begin() + offset + size));
  }
  if (groupName.empty()) {
    pe.Add(14, group, 0x409, std::move(dir));
  } else {
    pe.AddNamed(14, groupName, 0x409, std::move(dir));
  }
}

}  // namespace zelmor::testing
