// SPDX-License-Identifier: GPL-3.0-or-later
#include "generate/entry_canvases.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <thread>

#include "generate/fit_geometry.h"

namespace zelmor {
namespace {

// Copies `from` row by row into `to` with its top-left corner at (x, y), four bytes a pixel.
// Nothing is clipped, so `to` must hold all of `from` at that place.
void CopyInto(const Bitmap& from, Bitmap& to, int32_t x, int32_t y) {
  const std::size_t rowBytes = static_cast<std::size_t>(from.width()) * 4;
  for (int32_t row = 0; row < from.height(); ++row) {
    std::memcpy(to.row(y + row) + std::ptrdiff_t{4} * x, from.row(row), rowBytes);
  }
}

// True only for a raster source already size x size, which is then copied as it is. A vector
// source never counts, whatever its size.
bool IsExactly(const SourceShape& shape, int32_t size) {
  return !shape.vector && shape.width == size && shape.height == size;
}

}  // namespace

// Each raster source gets one renderer, made for the largest size that is scaled from it. Sources
// that are only copied at their exact size, and vector sources, keep a null renderer.
EntryCanvases::EntryCanvases(const std::vector<IconSource>& sources,
                             const std::vector<int32_t>& sizes, FitMode fit)
    : sources_(sources), fit_(fit), renderers_(sources.size()) {
  shapes_.reserve(sources.size());
  for (const IconSource& source : sources) {
    shapes_.push_back(ShapeOf(source));
  }
  // Zero means no size is scaled from the source. Sizes are taken as positive, so any size served
  // replaces it: if 48 and 32 both pick a 100 x 80 raster, its entry ends at 48.
  std::vector<int32_t> largestServed(sources.size(), 0);
  for (const int32_t size : sizes) {
    const std::size_t i = PickSource(shapes_, size);
    if (!shapes_[i].vector && !IsExactly(shapes_[i], size)) {
      largestServed[i] = std::max(largestServed[i], size);
    }
  }
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (largestServed[i] == 0) {
      continue;
    }
    // Left empty for kStretch and kContain; only kCover sets a rule.
    CropRule crop;
    if (fit == FitMode::kCover) {
      // Filling the square uniformly keeps the picture's centred square.
      crop = [](int32_t width, int32_t height) {
        const SquareCrop square = CentredSquare(width, height);
        return PictureRect{square.x, square.y, square.side, square.side};
      };
    }
    // Every smaller size from this source is later rendered by this same renderer. A null result
    // counts as damaged data and is thrown with the source's index.
    renderers_[i] = sources[i].raster->Renderer(largestServed[i], crop);
    if (!renderers_[i]) {
      throw SourceDamaged{i};
    }
  }
}

EntryCanvases::~EntryCanvases() = default;

// A one-size batch, so a single canvas is drawn just as it would be inside RenderAll.
std::optional<Bitmap> EntryCanvases::Render(int32_t size) const {
  return std::move(RenderAll({size}).front());
}

std::vector<std::optional<Bitmap>> EntryCanvases::RenderAll(
    const std::vector<int32_t>& sizes) const {
  // Each entry is an index into `sizes`. Vector sizes are grouped by their source, and raster
  // sizes go into one shared list.
  std::vector<std::optional<Bitmap>> canvases(sizes.size());
  // Every size a vector document serves is drawn in one helper process.
  std::vector<std::size_t> rasterSizes;
  std::vector<std::vector<std::size_t>> vectorSizes(sources_.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const std::size_t source = PickSource(shapes_, sizes[i]);
    if (sources_[source].vector) {
      vectorSizes[source].push_back(i);
    } else {
      rasterSizes.push_back(i);
    }
  }
  for (std::size_t source = 0; source < sources_.size(); ++source) {
    if (vectorSizes[source].empty()) {
      continue;
    }
    const IsolatedVectorPicture& picture = *sources_[source].vector;
    std::vector<VectorCanvas> asked;
    for (const std::size_t i : vectorSizes[source]) {
      asked.push_back(CanvasFor(picture, sizes[i]));
    }
    std::vector<std::optional<Bitmap>> drawn;
    try {
      // The results come back in the order asked, which the loop below needs in order to put each
      // one back at its size's index. A DrawingTooComplex is rethrown with this source's index so
      // that the input can be named.
      drawn = picture.Render(asked);
    } catch (const DrawingTooComplex&) {
      throw SourceTooComplex{source};
    }
    for (std::size_t k = 0; k < drawn.size(); ++k) {
      canvases[vectorSizes[source][k]] = std::move(drawn[k]);
    }
  }
  // With fewer than two raster sizes, or when hardware_concurrency reports fewer than two threads
  // (it reports 0 when unknown), the sizes are rendered one after another on this thread.
  if (rasterSizes.size() < 2 || std::thread::hardware_concurrency() < 2) {
    for (const std::size_t i : rasterSizes) {
      canvases[i] = RenderRaster(PickSource(shapes_, sizes[i]), sizes[i]);
    }
    return canvases;
  }
  // Largest first, each thread taking the next size not yet taken.
  std::atomic<std::size_t> next{0};
  // One slot per thread: [0] is the caller's and [1] the helper's, so the two never write the same
  // exception_ptr.
  std::exception_ptr failures[2];
  const auto work = [&](std::exception_ptr& failure) {
    try {
      // The atomic increment hands each k to exactly one thread. Each thread writes only the
      // canvases[i] for its own k, so the threads never touch the same element.
      for (std::size_t k = next++; k < rasterSizes.size(); k = next++) {
        const std::size_t i = rasterSizes[k];
        canvases[i] = RenderRaster(PickSource(shapes_, sizes[i]), sizes[i]);
      }
    } catch (...) {
      failure = std::current_exception();
      // Pushing `next` past the end makes the other thread stop after the size it is working on.
      next = rasterSizes.size();
    }
  };
  // Exactly two threads, the helper and the caller. The join comes before `failures` is read, so
  // both slots are final by then.
  std::thread helper(work, std::ref(failures[1]));
  work(failures[0]);
  helper.join();
  // Only the first failure in slot order is rethrown. If both threads failed, the helper's failure
  // is dropped.
  for (const std::exception_ptr& failure : failures) {
    if (failure) {
      std::rethrow_exception(failure);
    }
  }
  return canvases;
}

// An exact-size raster is copied whole. Any other raster is scaled by the renderer the constructor
// made; under kContain, unless the contained size fills the square, the scaled picture is centred
// on a new size x size canvas.
Bitmap EntryCanvases::RenderRaster(std::size_t source, int32_t size) const {
  const RasterPicture& picture = *sources_[source].raster;
  if (IsExactly(shapes_[source], size)) {
    const Bitmap* pixels = picture.Whole();
    // A null from Whole() is reported in the same way as damaged data.
    if (pixels == nullptr) {
      throw SourceDamaged{source};
    }
    Bitmap canvas(size, size);
    CopyInto(*pixels, canvas, 0, 0);
    return canvas;
  }
  const PictureRenderer& renderer = *renderers_[source];
  if (fit_ != FitMode::kContain) {
    return renderer.Render(size);
  }
  // For example, a 300 x 200 picture at 48 gives 48 x 32, copied in at (0, 8). A square picture
  // gives 48 x 48 and is rendered straight onto the canvas.
  const auto [width, height] = ContainedSize(picture.width(), picture.height(), size);
  if (width == size && height == size) {
    return renderer.Render(size);
  }
  const Bitmap content = renderer.Render(width, height);
  Bitmap canvas(size, size);
  CopyInto(content, canvas, CentredOffset(size, width), CentredOffset(size, height));
  return canvas;
}

VectorCanvas EntryCanvases::CanvasFor(const IsolatedVectorPicture& picture,
                                      int32_t size) const {
  const double w = picture.width();
  const double h = picture.height();
  switch (fit_) {
    case FitMode::kStretch:
      break;
    case FitMode::kContain: {
      // Whole pixels, as for a raster picture, so the bars are exactly clear.
      const auto [width, height] = ContainedSize(w, h, size);
      return VectorCanvas{size,
                          size,
                          static_cast<double>(CentredOffset(size, width)),
                          static_cast<double>(CentredOffset(size, height)),
                          static_cast<double>(width),
                          static_cast<double>(height)};
    }
    case FitMode::kCover: {
      // Scaling by the shorter side covers the canvas, and the longer side overflows evenly
      // through a negative offset. For example, 200 x 100 at 32 gives a scale of 0.32, drawn 64 x
      // 32 at (-16, 0).
      const double scale = size / std::min(w, h);
      return VectorCanvas{size,      size,     (size - w * scale) / 2, (size - h * scale) / 2,
                          w * scale, h * scale};
    }
  }
  // kStretch, and any value outside the switch, fills the whole canvas whatever the aspect.
  return VectorCanvas{size, size, 0, 0, static_cast<double>(size), static_cast<double>(size)};
}

}  // namespace zelmor
