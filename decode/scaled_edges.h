// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>

#include "decode/raster_picture.h"
#include "image/bitmap.h"
#include "scale/picture_renderer.h"

namespace zelmor {

// What the edge pixels of a picture decoded at 1/`denominator` stand for. A
// side that is no multiple of the denominator decodes to ceil(side /
// denominator) pixels, the last of which holds only side mod denominator
// source pixels' worth. Each field is that remainder for the edge of the
// upright picture that holds it, 0 for an edge of whole pixels.
struct ScaledEdges {
  int denominator = 1;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool AllWhole() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

// The edges of a storedWidth x storedHeight picture (as stored, before its
// EXIF orientation 1 to 8) decoded at 1/`denominator` and then turned upright:
// the partial column and row are the stored right and bottom ones, wherever
// the orientation moves them.
ScaledEdges ScaledEdgesOf(int32_t storedWidth, int32_t storedHeight, int denominator,
                          int orientation);

// A renderer of the upright `picture` in which each partial edge pixel counts
// only for what it covers: every pixel is repeated across and down (as often
// on both axes) just often enough that a partial pixel's share is a whole
// number of repeats, and the rest of that pixel is cut off, so the picture
// spans exactly the source's proportions. The repeats are made row by row as
// the renderer reads, never held whole. `crop` is asked with the repeated
// sides.
std::unique_ptr<PictureRenderer> RenderScaledPicture(const Bitmap& picture,
                                                     const ScaledEdges& edges, int32_t largestSize,
                                                     const CropRule& crop);

}  // namespace zelmor
