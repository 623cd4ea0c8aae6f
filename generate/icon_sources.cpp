// SPDX-License-Identifier: GPL-3.0-or-later
#include "generate/icon_sources.h"

#include <stdexcept>
#include <utility>

#include "decode/picture_file.h"
#include "overlay/ico_reader.h"
#include "overlay/shown_entry.h"
#include "platform/messages.h"
#include "platform/paths.h"

namespace zelmor {
namespace {

// Reads the ICO directory and turns each entry whose bytes lie in the file and decode into a
// raster-only source. If no entry survives, it gives a warning and nothing.
std::optional<std::vector<IconSource>> LoadIcoEntries(const std::string& path) {
  const std::optional<IcoFileImage> file = ReadIcoFile(path);
  if (!file) {
    return std::nullopt;
  }
  std::vector<IconSource> sources;
  // `i` counts directory entries, not sources, so after a skipped entry a source's index no longer
  // equals its directory index.
  for (uint32_t i = 0; i < file->entryCount; ++i) {
    const std::optional<std::span<const uint8_t>> block = IconEntryBytes(*file, i);
    if (!block) {
      continue;
    }
    // Entries that do not decode are passed over, as the overlay engine does.
    // Each is taken as Windows shows it, so an exact-size entry is copied as
    // the icon's users saw it.
    if (std::optional<Bitmap> picture =
            DecodeIconEntryAsShown(block->data(), static_cast<uint32_t>(block->size()))) {
      sources.push_back(IconSource{RasterPicture(std::move(*picture)), std::nullopt});
    }
  }
  // A readable ICO with no usable entry is a warning, while an unreadable image file below is an
  // error.
  if (sources.empty()) {
    ShowMessage("No valid icon entries found in ICO file.", MessageIcon::kWarning);
    return std::nullopt;
  }
  return sources;
}

}  // namespace

std::optional<std::vector<IconSource>> LoadIconSources(const std::string& path, bool icoEntries) {
  // Without `icoEntries`, or for another extension, an .ico falls through and is opened as one
  // raster picture like any other file.
  if (icoEntries && HasIcoExtension(path)) {
    return LoadIcoEntries(path);
  }
  // One source with both members empty; exactly one branch below may fill it.
  std::vector<IconSource> sources(1);
  if (HasVectorPictureExtension(path)) {
    // Starts at kUnreadable, so unless Load reports kTooComplex a failed load falls through to the
    // generic message below.
    VectorRefusal refusal = VectorRefusal::kUnreadable;
    sources[0].vector = IsolatedVectorPicture::Load(path, &refusal);
    if (!sources[0].vector && refusal == VectorRefusal::kTooComplex) {
      ShowMessage(kDrawingTooComplexMessage, MessageIcon::kError);
      return std::nullopt;
    }
  } else {
    sources[0].raster = RasterPicture::Open(path);
  }
  // Reached by both branches: a vector that failed for another reason and a raster that did not
  // open get the same message.
  if (!sources[0].vector && !sources[0].raster) {
    ShowMessage("Unsupported or damaged image file.", MessageIcon::kError);
    return std::nullopt;
  }
  return sources;
}

// A vector source reports 0 x 0; PickSource looks only at its flag. A source with neither member
// set would dereference an empty raster here.
SourceShape ShapeOf(const IconSource& source) {
  if (source.vector) {
    return SourceShape{true, 0, 0};
  }
  return SourceShape{false, source.raster->width(), source.raster->height()};
}

// One pass that remembers the first vector and the best raster candidates, returning at once on an
// exact match. Example: rasters 16x16, 48x48, 32x32 and size 24: no exact match, and the smallest
// larger is 32x32 (1024 < 2304 pixels), so 2. For size 64 nothing is large enough, so the largest,
// 1.
std::size_t PickSource(std::span<const SourceShape> sources, int32_t size) {
  if (sources.empty()) {
    throw std::invalid_argument("PickSource: no sources");
  }
  const auto pixels = [](const SourceShape& s) { return int64_t{s.width} * s.height; };
  std::optional<std::size_t> vector;
  std::optional<std::size_t> smallestLarger;
  std::optional<std::size_t> largest;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const SourceShape& s = sources[i];
    if (s.vector) {
      // Only the first vector counts. An exact raster later in the list still wins, because the
      // loop returns before the vector is chosen.
      if (!vector) vector = i;
      continue;
    }
    if (s.width == size && s.height == size) {
      return i;
    }
    if (s.width >= size && s.height >= size &&
        (!smallestLarger || pixels(s) < pixels(sources[*smallestLarger]))) {
      smallestLarger = i;
    }
    if (!largest || pixels(s) > pixels(sources[*largest])) {
      largest = i;
    }
  }
  if (vector) return *vector;
  if (smallestLarger) return *smallestLarger;
  // Set here whenever there is no vector, since the list is not empty and the first raster always
  // sets `largest`.
  return *largest;
}

}  // namespace zelmor
