// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/scaled_edges.h"

#include <cstddef>
#include <cstring>
#include <numeric>
#include <vector>

namespace zelmor {
namespace {

// One axis of the repeated picture: each pixel `repeat` times, less `skipStart`
// repeats of the first pixel and `skipEnd` of the last.
struct RepeatedAxis {
  int32_t repeat = 1;
  int32_t skipStart = 0;
  int32_t length = 0;
};

// How often each pixel must be repeated for the partial edge pixel of an axis
// to cover a whole number of repeats.
int32_t RepeatFor(int denominator, int32_t start, int32_t end) {
  // Only one end of an axis is ever partial.
  const int32_t partial = start != 0 ? start : end;
  return partial != 0 ? denominator / std::gcd(partial, denominator) : 1;
}

RepeatedAxis PlanAxis(int32_t pixels, int denominator, int32_t repeat, int32_t start, int32_t end) {
  RepeatedAxis axis;
  axis.repeat = repeat;
  const int32_t partial = start != 0 ? start : end;
  const int32_t surplus = partial != 0 ? repeat - partial * repeat / denominator : 0;
  axis.skipStart = start != 0 ? surplus : 0;
  axis.length = pixels * repeat - surplus;
  return axis;
}

}  // namespace

ScaledEdges ScaledEdgesOf(int32_t storedWidth, int32_t storedHeight, int denominator,
                          int orientation) {
  const int32_t column = storedWidth % denominator;  // the stored right column
  const int32_t row = storedHeight % denominator;    // the stored bottom row
  ScaledEdges edges;
  edges.denominator = denominator;
  switch (orientation) {
    case 2:  // mirrored left to right
      edges.left = column, edges.bottom = row;
      break;
    case 3:  // half round
      edges.left = column, edges.top = row;
      break;
    case 4:  // mirrored top to bottom
      edges.right = column, edges.top = row;
      break;
    case 5:  // transposed
      edges.bottom = column, edges.right = row;
      break;
    case 6:  // a quarter clockwise
      edges.bottom = column, edges.left = row;
      break;
    case 7:  // transversed
      edges.top = column, edges.left = row;
      break;
    case 8:  // a quarter anticlockwise
      edges.top = column, edges.right = row;
      break;
    default:
      edges.right = column, edges.bottom = row;
      break;
  }
  return edges;
}

std::unique_ptr<PictureRenderer> RenderScaledPicture(const Bitmap& picture,
                                                     const ScaledEdges& edges, int32_t largestSize,
                                                     const CropRule& crop) {
  // One repeat for both axes keeps the picture's proportions.
  const int32_t repeat = std::lcm(RepeatFor(edges.denominator, edges.left, edges.right),
                                  RepeatFor(edges.denominator, edges.top, edges.bottom));
  const RepeatedAxis across =
      PlanAxis(picture.width(), edges.denominator, repeat, edges.left, edges.right);
  const RepeatedAxis down =
      PlanAxis(picture.height(), edges.denominator, repeat, edges.top, edges.bottom);
  const PictureRect part = crop(across.length, down.length);
  std::vector<uint8_t> row(static_cast<size_t>(part.width) * 4);
  int32_t rowMade = -1;  // the picture row `row` repeats
  return std::make_unique<PictureRenderer>(
      part.width, part.height,
      [&](int32_t y) -> const uint8_t* {
        const int32_t sourceRow = (part.y + y + down.skipStart) / down.repeat;
        if (sourceRow != rowMade) {
          const uint8_t* source = picture.row(sourceRow);
          for (int32_t x = 0; x < part.width; ++x) {
            const int32_t sourceColumn = (part.x + x + across.skipStart) / across.repeat;
            std::memcpy(&row[static_cast<size_t>(x) * 4],
                        source + static_cast<size_t>(sourceColumn) * 4, 4);
          }
          rowMade = sourceRow;
        }
        return row.data();
      },
      largestSize);
}

}  // namespace zelmor
