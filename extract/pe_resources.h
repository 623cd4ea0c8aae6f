// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zelmor {

// A resource's type or name: a number, or a string (kept as UTF-8).
struct ResourceKey {
  bool isNumber = true;
  uint32_t number = 0;
  std::string text;
};

// One leaf of a program's resource tree: type, name and language, and the
// bytes it points to, which lie inside the file.
struct PeResource {
  ResourceKey type;
  ResourceKey name;
  uint32_t language = 0;
  std::span<const uint8_t> data;
};

// What a damaged or hostile file gets instead of resources.
struct PeResourceError {
  std::string text;  // a sentence ending in '.', empty when none
};

// How far the reader goes with a file it cannot trust: the tree is three
// levels (type, name, language) deep and no deeper; no directory is read
// twice (a loop, or branches sharing one, which could multiply the work);
// at most this many entries in all; every offset and size is checked against
// the resource section and the file before it is read.
inline constexpr uint32_t kMaxResourceEntries = 1u << 16;

// True when `bytes` starts like a Windows program or library ("MZ").
bool LooksLikePeFile(std::span<const uint8_t> bytes);

// Every resource of the PE file (PE32 or PE32+) held in `bytes`, in the
// tree's order. A file without a resource section has none. On a fault sets
// `error` and returns nothing.
std::vector<PeResource> ReadPeResources(std::span<const uint8_t> bytes, PeResourceError& error);

}  // namespace zelmor
