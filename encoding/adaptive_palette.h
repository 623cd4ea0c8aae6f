// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "encoding/palette.h"

namespace zelmor {

// A palette of at most `maxColours` (1..256) entries made for the size x size
// top-down BGRA pixels at `pixels` (rows `stride` bytes apart), from the
// pixels of alpha 128 and above; the others are masked. When any pixel is
// masked, entry 0 is black, for masked pixels to use. When the opaque pixels
// hold few enough distinct colours, the palette is exactly those colours in
// order of red, green, blue (black, which then comes first, counted once).
// Otherwise Wu's variance-minimising cuts of the colour cube seed a few
// k-means passes over the exact colours, each colour weighted by how often it
// occurs. Integer arithmetic throughout but for comparing cut scores, so
// every machine makes the same palette. Never empty; shorter than
// `maxColours` when fewer entries do. Throws std::invalid_argument for no
// pixels, a size below 1, a stride shorter than a row or `maxColours` outside
// 1..256.
std::vector<RGBQUAD> MakeAdaptivePalette(const uint8_t* pixels, int32_t size, int32_t stride,
                                         int maxColours);

}  // namespace zelmor
