// SPDX-License-Identifier: GPL-3.0-or-later
#include "generate/fit_geometry.h"

#include <algorithm>
#include <cmath>

namespace zelmor {

// For example, 300 x 200 at 48 gives (48, floor(32 + 0.5)) = (48, 32). A 1000 x 1 picture at 16
// gives a shorter side of 0, clamped to 1.
std::pair<int32_t, int32_t> ContainedSize(double width, double height, int32_t size) {
  const auto shorter = [size](double part, double whole) {
    // part <= whole, so the result never passes size.
    const double scaled = std::floor(part * size / whole + 0.5);
    return std::clamp(static_cast<int32_t>(scaled), 1, size);
  };
  if (width >= height) {
    return {size, shorter(height, width)};
  }
  return {shorter(width, height), size};
}

SquareCrop CentredSquare(int32_t width, int32_t height) {
  const int32_t side = std::min(width, height);
  // For example, 5 x 2 gives (1, 0, 2), since integer halving drops the odd column.
  return SquareCrop{(width - side) / 2, (height - side) / 2, side};
}

}  // namespace zelmor
