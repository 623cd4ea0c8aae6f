// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoding/palette_search.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace zelmor {

PaletteSearch::PaletteSearch(std::span<const RGBQUAD> palette)
    : byIndex_(palette.begin(), palette.end()) {
  bySum_.reserve(palette.size());
  for (size_t i = 0; i < palette.size(); ++i) {
    bySum_.push_back(Entry{palette[i].rgbRed + palette[i].rgbGreen + palette[i].rgbBlue,
                           palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue,
                           static_cast<int>(i)});
  }
  std::sort(bySum_.begin(), bySum_.end(), [](const Entry& a, const Entry& b) {
    return a.sum != b.sum ? a.sum < b.sum : a.index < b.index;
  });
  gapToOthers_.assign(palette.size(), INT_MAX);
  for (size_t i = 0; i < palette.size(); ++i) {
    for (size_t j = i + 1; j < palette.size(); ++j) {
      const int dr = palette[i].rgbRed - palette[j].rgbRed;
      const int dg = palette[i].rgbGreen - palette[j].rgbGreen;
      const int db = palette[i].rgbBlue - palette[j].rgbBlue;
      const int distance = dr * dr + dg * dg + db * db;
      gapToOthers_[i] = std::min(gapToOthers_[i], distance);
      gapToOthers_[j] = std::min(gapToOthers_[j], distance);
    }
  }
}

int PaletteSearch::Nearest(int red, int green, int blue, int hint) const {
  if (bySum_.empty()) return 0;
  int bestDistance = INT_MAX;
  int bestIndex = 0;
  if (hint >= 0 && static_cast<size_t>(hint) < byIndex_.size()) {
    const RGBQUAD& e = byIndex_[static_cast<size_t>(hint)];
    const int dr = red - e.rgbRed;
    const int dg = green - e.rgbGreen;
    const int db = blue - e.rgbBlue;
    bestDistance = dr * dr + dg * dg + db * db;
    bestIndex = hint;
    // Closer to the hint than half the way to any other entry: by the
    // triangle inequality every other entry is farther, so the hint wins.
    if (4 * int64_t{bestDistance} < gapToOthers_[static_cast<size_t>(hint)]) return hint;
  }
  const auto consider = [&](const Entry& e) {
    const int dr = red - e.red;
    const int dg = green - e.green;
    const int db = blue - e.blue;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance || (distance == bestDistance && e.index < bestIndex)) {
      bestDistance = distance;
      bestIndex = e.index;
    }
  };
  // Walk outwards from the entries of nearest component sum. The sums of two
  // colours differ by at most the square root of three times their squared
  // distance, so once the sum gap squared exceeds three times the best
  // distance, nothing further on that side can win or tie.
  const int sum = red + green + blue;
  const auto start = std::lower_bound(bySum_.begin(), bySum_.end(), sum,
                                      [](const Entry& e, int s) { return e.sum < s; });
  auto up = start;
  auto down = start;
  bool upOpen = up != bySum_.end();
  bool downOpen = down != bySum_.begin();
  while (upOpen || downOpen) {
    if (upOpen) {
      const int gap = up->sum - sum;
      if (gap * gap > 3 * int64_t{bestDistance}) {
        upOpen = false;
      } else {
        consider(*up);
        upOpen = ++up != bySum_.end();
      }
    }
    if (downOpen) {
      const Entry& e = *(down - 1);
      const int gap = sum - e.sum;
      if (gap * gap > 3 * int64_t{bestDistance}) {
        downOpen = false;
      } else {
        consider(e);
        downOpen = --down != bySum_.begin();
      }
    }
  }
  return bestIndex;
}

}  // namespace zelmor
