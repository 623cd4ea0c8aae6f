// SPDX-License-Identifier: GPL-3.0-or-later
// The .icns layout both ways. The input is read as a file: whatever the reader
// takes must survive being written and read again unchanged. The same bytes
// are then taken as a list of elements (a kind byte, a length byte, that many
// bytes of data; a kind past the PNG kinds takes its 4-character type from the
// input): the writer's file must read back as exactly that list.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "encoding/icns_format.h"
#include "fuzz/fuzz_support.h"

namespace {

using zelmor::IcnsElement;
using zelmor::fuzz::Check;

bool SameElements(const std::vector<IcnsElement>& a, const std::vector<IcnsElement>& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].type != b[i].type || a[i].data != b[i].data) {
      return false;
    }
  }
  return true;
}

std::vector<IcnsElement> ElementsFrom(std::span<const uint8_t> bytes) {
  std::vector<std::string> kinds;
  for (const int32_t size : zelmor::IcnsSizes()) {
    for (std::string& type : zelmor::IcnsTypesForSize(size)) {
      kinds.push_back(std::move(type));
    }
  }
  std::vector<IcnsElement> elements;
  std::size_t at = 0;
  while (at + 2 <= bytes.size()) {
    const std::size_t kind = bytes[at];
    const std::size_t length = bytes[at + 1];
    at += 2;
    std::string type;
    if (kind < kinds.size()) {
      type = kinds[kind];
    } else if (at + 4 <= bytes.size()) {
      type.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
      at += 4;
      if (type == "TOC ") {
        continue;  // the writer's own
      }
    } else {
      break;
    }
    const std::size_t take = std::min(length, bytes.size() - at);
    elements.push_back({type, std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                   bytes.begin() + static_cast<std::ptrdiff_t>(at + take))});
    at += take;
  }
  return elements;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  if (const auto read = zelmor::ReadIcnsFile(bytes)) {
    const auto again = zelmor::ReadIcnsFile(zelmor::BuildIcnsFile(*read));
    Check(again && SameElements(*again, *read), "a file read, written and read again changed");
  }
  const std::vector<IcnsElement> elements = ElementsFrom(bytes);
  const std::vector<uint8_t> file = zelmor::BuildIcnsFile(elements);
  const auto back = zelmor::ReadIcnsFile(file);
  Check(back && SameElements(*back, elements), "the written elements did not read back");
  return 0;
}
