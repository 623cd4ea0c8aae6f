// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "encoding/palette.h"

namespace zelmor {

// Finds the nearest entry of any palette with the same answers as
// NearestPaletteIndex (plain squared distance, lowest index among equals),
// trying only the entries whose component sum lies close enough to matter.
class PaletteSearch {
 public:
  explicit PaletteSearch(std::span<const RGBQUAD> palette);

  // Components must lie in 0..255; an empty palette answers 0. `hint`, an
  // index likely to be near (the answer for a similar colour), changes no
  // answer, only how soon the others are ruled out; -1 for none.
  int Nearest(int red, int green, int blue, int hint = -1) const;

 private:
  struct Entry {
    int sum;  // red + green + blue
    int red;
    int green;
    int blue;
    int index;
  };
  std::vector<Entry> bySum_;
  std::vector<RGBQUAD> byIndex_;
  // Per entry, the squared distance to the nearest other entry.
  std::vector<int> gapToOthers_;
};

}  // namespace zelmor
