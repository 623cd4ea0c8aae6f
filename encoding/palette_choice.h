// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zelmor {

// Which palette a 4- or 8-bit entry uses.
enum class PaletteKind {
  kFixed,     // the fixed 16-colour or 3-3-2 palette
  kAdaptive,  // one made for the entry from its own opaque pixels
};

// How pixels are mapped to that palette.
enum class DitherKind {
  kNone,            // each pixel to its nearest entry
  kFloydSteinberg,  // error diffusion, never into or out of masked pixels
};

struct PaletteChoice {
  PaletteKind palette = PaletteKind::kFixed;
  DitherKind dither = DitherKind::kNone;

  friend bool operator==(const PaletteChoice&, const PaletteChoice&) = default;
};

}  // namespace zelmor
