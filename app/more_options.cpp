// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/more_options.h"

#include <algorithm>
#include <functional>

namespace zelmor {

// With no extra sizes, the list comes back exactly as ticked. Otherwise the merged list is sorted
// largest first, with each size kept once. For example, ticked {48, 16} with extras {20, 48} gives
// {48, 20, 16}.
std::vector<int32_t> WithExtraSizes(std::vector<int32_t> tickedSizes, const MoreOptions& options) {
  if (options.extraSizes.empty()) {
    return tickedSizes;
  }
  tickedSizes.insert(tickedSizes.end(), options.extraSizes.begin(), options.extraSizes.end());
  // std::unique drops only adjacent duplicates, so the sort must run first.
  std::sort(tickedSizes.begin(), tickedSizes.end(), std::greater<>());
  tickedSizes.erase(std::unique(tickedSizes.begin(), tickedSizes.end()), tickedSizes.end());
  return tickedSizes;
}

int32_t PngMinSize(const MoreOptions& options) {
  return options.png256 ? 256 : 0;
}

IconOutputSettings OutputSettings(const MoreOptions& options, int32_t chosenDepth) {
  IconOutputSettings settings;
  settings.depths = {chosenDepth};
  // Later copies are skipped and first-seen order is kept. For example, chosen 8 with extras {4,
  // 8, 32} gives {8, 4, 32}.
  for (const int32_t bits : options.extraDepths) {
    if (std::find(settings.depths.begin(), settings.depths.end(), bits) == settings.depths.end()) {
      settings.depths.push_back(bits);
    }
  }
  settings.pngMinSize = PngMinSize(options);
  settings.fit = options.fit;
  settings.palette = {options.adaptivePalette ? PaletteKind::kAdaptive : PaletteKind::kFixed,
                      options.dither ? DitherKind::kFloydSteinberg : DitherKind::kNone};
  return settings;
}

}  // namespace zelmor
