// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "extract/pe_resources.h"

namespace zelmor {

// One icon group of a program, as the .ico file it was made from.
struct PeIconGroup {
  std::string name;  // the group's number in decimal, or its name
  std::vector<uint8_t> ico;
};

inline constexpr uint32_t kResourceIcon = 3;        // RT_ICON
inline constexpr uint32_t kResourceGroupIcon = 14;  // RT_GROUP_ICON
inline constexpr uint64_t kMaxIconGroupBytes = uint64_t{64} << 20;

// Every RT_GROUP_ICON of `resources` in order, each rebuilt as an ICO file:
// the group's entries as its directory (every field as the group holds it,
// but the byte count and offset of the image found), then each RT_ICON
// image it names, byte for byte. An image is looked for in the group's own
// language first, then in any. On a fault (a group cut short, an image
// missing, groups adding up to more than kMaxIconGroupBytes) sets `error`
// and returns nothing.
std::vector<PeIconGroup> BuildPeIconGroups(const std::vector<PeResource>& resources,
                                           PeResourceError& error);

}  // namespace zelmor
