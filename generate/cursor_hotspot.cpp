// SPDX-License-Identifier: GPL-3.0-or-later
#include "generate/cursor_hotspot.h"

#include <algorithm>
#include <cmath>

#include "generate/fit_geometry.h"

namespace zelmor {
namespace {

int32_t RoundInside(double value, int32_t size) {
  const double rounded = std::floor(value + 0.5);
  return static_cast<int32_t>(std::clamp(rounded, 0.0, static_cast<double>(size - 1)));
}

}  // namespace

std::pair<int32_t, int32_t> ScaleHotspot(double x, double y, double width, double height,
                                         int32_t size, FitMode fit) {
  double left = 0;
  double top = 0;
  double scaleX = size / width;
  double scaleY = size / height;
  if (fit == FitMode::kContain) {
    const auto [contentWidth, contentHeight] = ContainedSize(width, height, size);
    left = CentredOffset(size, contentWidth);
    top = CentredOffset(size, contentHeight);
    scaleX = contentWidth / width;
    scaleY = contentHeight / height;
  } else if (fit == FitMode::kCover) {
    // The centred square the entry keeps (an odd leftover cut at the right or
    // bottom, as CentredSquare cuts it), stretched over the entry.
    const double side = std::min(width, height);
    const double scale = size / side;
    left = -std::floor((width - side) / 2) * scale;
    top = -std::floor((height - side) / 2) * scale;
    scaleX = scale;
    scaleY = scale;
  }
  return {RoundInside(left + x * scaleX, size), RoundInside(top + y * scaleY, size)};
}

}  // namespace zelmor
