// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <utility>

#include "generate/icon_settings.h"

namespace zelmor {

// Where the point (x, y) of a width x height picture lands in a size x size
// entry drawn from it with `fit`: scaled as the picture is, rounded to the
// nearest pixel (halves up) and clamped inside the entry. Width and height
// must be positive.
std::pair<int32_t, int32_t> ScaleHotspot(double x, double y, double width, double height,
                                         int32_t size, FitMode fit);

}  // namespace zelmor
