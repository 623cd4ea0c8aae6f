// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "encoding/palette.h"
#include "encoding/palette_choice.h"

namespace zelmor {

// Answers the palette index for a colour (components 0..255).
using NearestIndex = std::function<uint8_t(int red, int green, int blue)>;

// The palette index of every pixel of the size x size top-down BGRA pixels at
// `pixels` (rows `stride` bytes apart), top-down, one byte each. Masked
// pixels (alpha below 128) get `maskedIndex`; the others `nearest` of their
// colour, or with Floyd-Steinberg dithering of their colour plus the error
// their opaque neighbours above and to the left left behind. A masked pixel
// neither takes nor passes on any error. `palette` is what `nearest` indexes,
// and the error is measured against it.
std::vector<uint8_t> MapToPalette(const uint8_t* pixels, int32_t size, int32_t stride,
                                  const std::vector<RGBQUAD>& palette,
                                  const NearestIndex& nearest, uint8_t maskedIndex,
                                  DitherKind dither);

}  // namespace zelmor
