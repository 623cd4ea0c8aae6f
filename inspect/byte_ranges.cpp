// SPDX-License-Identifier: GPL-3.0-or-later
#include "inspect/byte_ranges.h"

#include <algorithm>
#include <tuple>

namespace zelmor {
namespace {

// Sorts by begin, then end, then owner, where ownerless ranges count as owner 0.
void SortByStart(std::vector<ByteRange>& ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const ByteRange& a, const ByteRange& b) {
    // Owners break ties so the result does not depend on the sort.
    return std::tuple(a.begin, a.end, a.owner.value_or(0)) <
           std::tuple(b.begin, b.end, b.owner.value_or(0));
  });
}

}  // namespace

std::vector<Overlap> FindOverlaps(std::vector<ByteRange> ranges) {
  // Empty or inverted ranges and ownerless ones (the header and directory) are dropped, so an
  // overlap always names two entries.
  std::erase_if(ranges, [](const ByteRange& r) { return r.begin >= r.end || !r.owner; });
  SortByStart(ranges);
  std::vector<Overlap> overlaps;
  // The range with the largest end seen so far; each later range is compared only with it, so it
  // is reported at most once. Example: A [0,100), B [10,20), C [50,60) gives (B, A) and (C, A),
  // since B ended at 20.
  const ByteRange* furthest = nullptr;
  for (const ByteRange& range : ranges) {
    if (furthest != nullptr && range.begin < furthest->end) {
      overlaps.push_back({*range.owner, *furthest->owner});
    }
    if (furthest == nullptr || range.end > furthest->end) {
      // Points into the sorted vector, which the loop never resizes.
      furthest = &range;
    }
  }
  return overlaps;
}

// Unlike FindOverlaps, it keeps ownerless ranges. `covered` is the end of the union so far,
// clamped to the file. Example: ranges [0,6) and [10,20) in 30 bytes give gaps [6,10) and [20,30).
std::vector<ByteRange> FindGaps(std::vector<ByteRange> ranges, uint64_t fileBytes) {
  SortByStart(ranges);
  std::vector<ByteRange> gaps;
  uint64_t covered = 0;
  for (const ByteRange& range : ranges) {
    // Clamped so a range starting past the file's end adds no gap beyond fileBytes.
    const uint64_t begin = std::min(range.begin, fileBytes);
    if (begin > covered) {
      gaps.push_back({covered, begin, std::nullopt});
    }
    covered = std::max(covered, std::min(range.end, fileBytes));
  }
  if (covered < fileBytes) {
    gaps.push_back({covered, fileBytes, std::nullopt});
  }
  return gaps;
}

}  // namespace zelmor
