// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/pe_icon_groups.h"

#include <map>

#include "bytes/little_endian.h"

namespace zelmor {
namespace {

// A group's 6-byte header holds reserved, type and count, two bytes each. Each 14-byte entry
// starts with the eight bytes copied into the ICO directory and has the image ID at offset 12.
constexpr uint64_t kGroupHeaderBytes = 6;
constexpr uint64_t kGroupEntryBytes = 14;
// An ICO header has the same three fields. Its 16-byte entries follow the same eight bytes with a
// 4-byte size and a 4-byte offset.
constexpr uint64_t kIcoHeaderBytes = 6;
constexpr uint64_t kIcoEntryBytes = 16;

std::string KeyText(const ResourceKey& key) {
  return key.isNumber ? std::to_string(key.number) : key.text;
}

using IconsById = std::map<uint32_t, std::vector<const PeResource*>>;

// Returns the image in the group's language, or else the first image with that ID in tree order.
// It returns null only when the ID is absent. A list in the map always has an entry, because lists
// are created only by push_back.
const PeResource* FindIcon(const IconsById& icons, uint16_t id, uint32_t language) {
  const auto found = icons.find(id);
  if (found == icons.end()) {
    return nullptr;
  }
  for (const PeResource* r : found->second) {
    if (r->language == language) {
      return r;
    }
  }
  return found->second.front();
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

std::vector<PeIconGroup> BuildPeIconGroups(const std::vector<PeResource>& resources,
                                           PeResourceError& error) {
  error.text.clear();
  IconsById icons;
  for (const PeResource& r : resources) {
    // Only numbered RT_ICON resources are indexed, since a group entry names its image by a 16-bit
    // number.
    if (r.type.isNumber && r.type.number == kResourceIcon && r.name.isNumber) {
      icons[r.name.number].push_back(&r);
    }
  }
  std::vector<PeIconGroup> groups;
  uint64_t all = 0;
  for (const PeResource& group : resources) {
    if (!group.type.isNumber || group.type.number != kResourceGroupIcon) {
      continue;
    }
    const std::string name = KeyText(group.name);
    const std::span<const uint8_t> data = group.data;
    // The first test keeps ReadU16 inside the data. The second is computed in 64 bits: a count of
    // 3 needs 6 + 3*14 = 48 bytes.
    if (data.size() < kGroupHeaderBytes ||
        data.size() < kGroupHeaderBytes + kGroupEntryBytes * ReadU16(data.data() + 4)) {
      error.text = "Icon group " + name + " in the program file is cut short.";
      return {};
    }
    const uint16_t count = ReadU16(data.data() + 4);
    std::vector<const PeResource*> images;
    // This is the ICO file's exact size. For a count of 2 it is 6 + 32 = 38, plus the bytes of
    // both images.
    uint64_t total = kIcoHeaderBytes + kIcoEntryBytes * count;
    for (uint16_t i = 0; i < count; ++i) {
      const uint16_t id = ReadU16(data.data() + kGroupHeaderBytes + kGroupEntryBytes * i + 12);
      const PeResource* image = FindIcon(icons, id, group.language);
      if (image == nullptr) {
        error.text = "Icon group " + name + " in the program file names image " +
                     std::to_string(id) + ", which is missing.";
        return {};
      }
      images.push_back(image);
      total += image->data.size();
    }
    // Groups may name one image many times; what they add up to is bounded,
    // not only the file they come from.
    all += total;
    // The running sum is checked before any byte of this group is copied.
    if (all > kMaxIconGroupBytes) {
      error.text = "The program file's icon groups add up to more than " +
                   std::to_string(kMaxIconGroupBytes >> 20) + " MiB.";
      return {};
    }
    PeIconGroup out{name, {}};
    out.ico.reserve(static_cast<size_t>(total));
    Put16(out.ico, 0);
    Put16(out.ico, 1);
    Put16(out.ico, count);
    // With a count of 2, the first image starts at 38 and the second at 38 plus the first image's
    // size. The 32-bit cast cannot wrap, because all groups together stay within
    // kMaxIconGroupBytes.
    uint32_t offset = static_cast<uint32_t>(kIcoHeaderBytes + kIcoEntryBytes * count);
    for (uint16_t i = 0; i < count; ++i) {
      // Width, height, colours, reserved, planes and bits as the group says.
      const uint8_t* entry = data.data() + kGroupHeaderBytes + kGroupEntryBytes * i;
      out.ico.insert(out.ico.end(), entry, entry + 8);
      const uint32_t size = static_cast<uint32_t>(images[i]->data.size());
      Put32(out.ico, size);
      Put32(out.ico, offset);
      offset += size;
    }
    // Images follow in entry order, which matches the offsets written above.
    for (const PeResource* image : images) {
      out.ico.insert(out.ico.end(), image->data.begin(), image->data.end());
    }
    groups.push_back(std::move(out));
  }
  return groups;
}

}  // namespace zelmor
