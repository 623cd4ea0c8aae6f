// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelmor::testing {

// Lays out a small PE32+ file whose one section, .rsrc, holds a resource
// tree of the usual three levels (type, name, language), for tests and fuzz
// seeds. Offsets are exposed so that tests can damage the file on purpose.
class PeBuilder {
 public:
  // A resource named by number, or (with `name` not empty) by a string.
  PeBuilder& Add(uint32_t type, uint32_t id, uint16_t language, std::vector<uint8_t> data);
  PeBuilder& AddNamed(uint32_t type, const std::u16string& name, uint16_t language,
                      std::vector<uint8_t> data);

  std::vector<uint8_t> Build() const;

  // Where things lie in the built file.
  static constexpr std::size_t kPeHeader = 0x40;
  static constexpr std::size_t kSectionTable = kPeHeader + 24 + 240;
  static constexpr std::size_t kResourceDirectoryEntry = kPeHeader + 24 + 112 + 16;
  static constexpr std::size_t kSection = 0x200;  // the root directory
  static constexpr uint32_t kSectionRva = 0x1000;
  // The file offset of the data entry (RVA, size, code page, reserved) of
  // the `index`th resource in the tree's order (types, then names, by
  // number; named entries before numbered ones in each directory).
  std::size_t DataEntryOffset(std::size_t index) const;

 private:
  struct Leaf {
    uint32_t type;
    uint32_t id;
    std::u16string name;
    uint16_t language;
    std::vector<uint8_t> data;
  };
  std::vector<Leaf> Sorted() const;
  std::vector<Leaf> leaves_;
};

// Adds the images of the ICO file `ico` as RT_ICON resources numbered from
// `firstId`, and an RT_GROUP_ICON numbered `group` (or named `groupName`)
// that names them, as a resource compiler does.
void AddIconGroup(PeBuilder& pe, uint32_t group, const std::vector<uint8_t>& ico, uint16_t firstId,
                  const std::u16string& groupName = {});

}  // namespace zelmor::testing
