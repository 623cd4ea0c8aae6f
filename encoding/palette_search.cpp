// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoding/palette_search.h"

#include <algorithm>
#include <climits>

namespace zelmor {

PaletteSearch::PaletteSearch(std::span<const RGBQUAD> palette)
    : byIndex_(palette.begin(), palette.end()) {
  byGreen_.reserve(palette.size());
  for (size_t i = 0; i < palette.size(); ++i) {
    byGreen_.push_back(
        Entry{palette[i].rgbGreen, palette[i].rgbRed, palette[i].rgbBlue, static_cast<int>(i)});
  }
  std::sort(byGreen_.begin(), byGreen_.end(), [](const Entry& a, const Entry& b) {
    return a.green != b.green ? a.green < b.green : a.index < b.index;
  });
}

int PaletteSearch::Nearest(int red, int green, int blue, int hint) const {
  if (byGreen_.empty()) return 0;
  int bestDistance = INT_MAX;
  int bestIndex = 0;
  if (hint >= 0 && static_cast<size_t>(hint) < byIndex_.size()) {
    const RGBQUAD& e = byIndex_[static_cast<size_t>(hint)];
    const int dr = red - e.rgbRed;
    const int dg = green - e.rgbGreen;
    const int db = blue - e.rgbBlue;
    bestDistance = dr * dr + dg * dg + db * db;
    bestIndex = hint;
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
  // Walk outwards from the entries of nearest green; once the green gap alone
  // exceeds the best distance, nothing further on that side can win or tie.
  const auto start = std::lower_bound(byGreen_.begin(), byGreen_.end(), green,
                                      [](const Entry& e, int g) { return e.green < g; });
  auto up = start;
  auto down = start;
  bool upOpen = up != byGreen_.end();
  bool downOpen = down != byGreen_.begin();
  while (upOpen || downOpen) {
    if (upOpen) {
      const int gap = up->green - green;
      if (gap * gap > bestDistance) {
        upOpen = false;
      } else {
        consider(*up);
        upOpen = ++up != byGreen_.end();
      }
    }
    if (downOpen) {
      const Entry& e = *(down - 1);
      const int gap = green - e.green;
      if (gap * gap > bestDistance) {
        downOpen = false;
      } else {
        consider(e);
        downOpen = --down != byGreen_.begin();
      }
    }
  }
  return bestIndex;
}

}  // namespace zelmor
