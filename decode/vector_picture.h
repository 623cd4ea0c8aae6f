// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include <string_view>

#include "image/bitmap.h"

namespace zelmor {

// True when the path ends in ".svg" or ".svgz", ASCII letters in any case.
bool HasVectorPictureExtension(std::string_view path);

// Why a document did not load: it is no SVG this reader can follow (or is
// damaged), or it asks for more work or memory than a drawing may take.
enum class VectorRefusal { kUnreadable, kTooComplex };

// One picture to draw a document on, as VectorPicture::Render takes it: a
// width x height canvas with the document stretched over the rectangle
// (x, y, w, h) of its pixels.
struct VectorCanvas {
  int32_t width = 0;
  int32_t height = 0;
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
};

// An SVG document kept as vectors, so that every edge length an icon needs is
// drawn from the shapes instead of from one raster scaled afterwards.
// Documents come from anywhere: loading reads nothing but the one file, and
// documents whose work could run away are refused up front. This draws in
// the calling process, with nothing to stop librsvg once it has begun:
// programs draw untrusted documents through IsolatedVectorPicture, which runs
// this in a helper process held to hard bounds.
class VectorPicture {
 public:
  // Parses the SVG (or gzip-compressed SVGZ) document at `path`. Nothing when
  // the file is missing or unreadable, is not SVG, declares no usable size, is
  // damaged, or breaks the limits; `refusal`, when given, then says which.
  static std::optional<VectorPicture> Load(const std::string& path,
                                           VectorRefusal* refusal = nullptr);
  // The same for a document already in memory (the bytes are copied).
  static std::optional<VectorPicture> LoadBytes(const uint8_t* data, std::size_t size,
                                                VectorRefusal* refusal = nullptr);

  VectorPicture(VectorPicture&&) noexcept;
  VectorPicture& operator=(VectorPicture&&) noexcept;
  ~VectorPicture();

  // The document's own size in CSS pixels (both > 0 and finite).
  double width() const;
  double height() const;

  // A canvasWidth x canvasHeight picture, fully transparent except where the
  // whole document is drawn stretched over the rectangle (x, y, w, h) of
  // canvas pixels: non-uniformly when the rectangle's aspect differs from the
  // document's (its own preserveAspectRatio does not letterbox it), and the
  // rectangle may reach beyond the canvas. Nothing when rendering fails or
  // breaks the limits. Throws std::bad_alloc when memory runs out.
  std::optional<Bitmap> Render(int32_t canvasWidth, int32_t canvasHeight, double x, double y,
                               double w, double h) const;


 private:
  struct Impl;
  // A document whose markup has passed every check (vector_markup.h).
  static std::optional<VectorPicture> FromMarkup(const std::vector<uint8_t>& markup);
  explicit VectorPicture(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zelmor
