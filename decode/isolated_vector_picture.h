// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "decode/vector_picture.h"
#include "image/bitmap.h"

namespace zelmor {

// Thrown when drawing a document passed the bounds a drawing may take.
struct DrawingTooComplex {};

class ChildProgram;

// An SVG document parsed and drawn in a helper process of its own
// (zelmor-svg-draw), held to the bounds of vector_drawing_bounds.h: librsvg
// cannot be stopped once it works, and a document can make it work for
// minutes, take gigabytes or crash. Every program reads SVG this way; the
// markup is checked here first, as VectorPicture checks it, so a document
// refused up front never reaches the helper.
class IsolatedVectorPicture {
 public:
  // What VectorPicture::Load gives, with the document parsed in the helper.
  // A helper that passes the bounds or dies while parsing refuses the
  // document as too complex; one that cannot be found or started leaves
  // every document unreadable.
  static std::optional<IsolatedVectorPicture> Load(const std::string& path,
                                                   VectorRefusal* refusal = nullptr);

  IsolatedVectorPicture(IsolatedVectorPicture&&) noexcept;
  IsolatedVectorPicture& operator=(IsolatedVectorPicture&&) noexcept;
  ~IsolatedVectorPicture();

  // The document's own size in CSS pixels, as VectorPicture gives it.
  double width() const { return width_; }
  double height() const { return height_; }

  // VectorPicture::Render() of every canvas, by the helper. Throws
  // DrawingTooComplex when the helper passes its bounds or ends in any other
  // way than with its whole answer, and std::bad_alloc when memory runs out
  // here.
  std::vector<std::optional<Bitmap>> Render(std::span<const VectorCanvas> canvases) const;

 private:
  IsolatedVectorPicture(std::unique_ptr<ChildProgram> helper, double width, double height);
  std::unique_ptr<ChildProgram> helper_;
  double width_ = 0;
  double height_ = 0;
};

}  // namespace zelmor
