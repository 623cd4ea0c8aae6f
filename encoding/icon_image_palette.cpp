// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstddef>

#include "encoding/adaptive_palette.h"
#include "encoding/icon_image.h"
#include "encoding/palette_mapping.h"
#include "encoding/palette_search.h"

namespace zelmor {
namespace {

// Packs top-down indices into the stored rows: bottom-up, at 4 bits the left
// pixel in the high nibble.
void StoreIndices(const std::vector<uint8_t>& indices, int32_t size, int bits,
                  IconImageData& image) {
  const uint32_t stride = XorStride(size, bits);
  std::fill(image.xorBitmap.begin(), image.xorBitmap.end(), uint8_t{0});
  for (int32_t r = 0; r < size; ++r) {
    const uint8_t* src = indices.data() + static_cast<size_t>(size - 1 - r) * size;
    uint8_t* dst = image.xorBitmap.data() + static_cast<size_t>(r) * stride;
    for (int32_t x = 0; x < size; ++x) {
      if (bits == 8) {
        dst[x] = src[x];
      } else {
        dst[x >> 1] |= static_cast<uint8_t>((x & 1) == 0 ? src[x] << 4 : src[x]);
      }
    }
  }
}

}  // namespace

IconImageData EncodeIconImage(const uint8_t* pixels, int32_t size, int32_t stride, int bits,
                              PaletteChoice choice) {
  // The plain encoding checks the arguments and makes the mask and the
  // buffers; only the palette and the indices are redone here.
  IconImageData image = EncodeIconImage(pixels, size, stride, bits);
  if ((bits != 4 && bits != 8) || choice == PaletteChoice{}) return image;

  const size_t entries = bits == 4 ? 16 : 256;
  NearestIndex nearest;
  std::vector<uint8_t> indices;
  if (choice.palette == PaletteKind::kAdaptive) {
    image.palette = MakeAdaptivePalette(pixels, size, stride, static_cast<int>(entries));
    const PaletteSearch search(image.palette);
    // Neighbours mostly have like colours: the last answer is a good start.
    int last = -1;
    nearest = [&search, &last](int red, int green, int blue) {
      last = search.Nearest(red, green, blue, last);
      return static_cast<uint8_t>(last);
    };
    indices = MapToPalette(pixels, size, stride, image.palette, nearest, 0, choice.dither);
    image.palette.resize(entries);
  } else {
    if (bits == 4) {
      nearest = [](int red, int green, int blue) {
        return NearestFixed16Index(static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                                   static_cast<uint8_t>(blue));
      };
    } else {
      nearest = [](int red, int green, int blue) {
        return NearestRgb332Index(static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                                  static_cast<uint8_t>(blue));
      };
    }
    indices = MapToPalette(pixels, size, stride, image.palette, nearest, 0, choice.dither);
  }
  StoreIndices(indices, size, bits, image);
  return image;
}

}  // namespace zelmor
