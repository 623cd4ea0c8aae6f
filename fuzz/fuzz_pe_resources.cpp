// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a Windows program through the PE resource reader and the
// icon groups rebuilt from it. Whatever the input, every resource must lie
// inside it, and every rebuilt icon must be laid out as its directory says.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "bytes/little_endian.h"
#include "extract/pe_icon_groups.h"
#include "extract/pe_resources.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace zelmor;
  const std::span<const uint8_t> bytes(data, size);
  PeResourceError error;
  const std::vector<PeResource> resources = ReadPeResources(bytes, error);
  fuzz::Check(error.text.empty() || resources.empty(), "resources beside an error");
  for (const PeResource& r : resources) {
    fuzz::Check(
        r.data.empty() || (r.data.data() >= data && r.data.data() + r.data.size() <= data + size),
        "a resource outside the input");
  }
  if (!error.text.empty()) {
    return 0;
  }
  const std::vector<PeIconGroup> groups = BuildPeIconGroups(resources, error);
  fuzz::Check(error.text.empty() || groups.empty(), "icon groups beside an error");
  for (const PeIconGroup& group : groups) {
    const std::vector<uint8_t>& ico = group.ico;
    fuzz::Check(ico.size() >= 6 && ReadU16(ico.data() + 2) == 1,
                "a rebuilt icon without its header");
    const uint32_t count = ReadU16(ico.data() + 4);
    uint64_t end = 6 + 16 * uint64_t{count};
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* entry = ico.data() + 6 + 16 * i;
      fuzz::Check(ReadU32(entry + 12) == end, "a rebuilt icon's blocks are not back to back");
      end += ReadU32(entry + 8);
    }
    fuzz::Check(end == ico.size(), "a rebuilt icon's length is not its blocks'");
  }
  return 0;
}
