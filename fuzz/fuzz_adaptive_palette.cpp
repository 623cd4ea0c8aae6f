// SPDX-License-Identifier: GPL-3.0-or-later
// Pixels encoded at 4 or 8 bits with a chosen palette and dithering, then read
// back by the project's own entry decoder. Whatever the pixels: the palette
// has its full length, black at index 0 and every masked pixel on it whenever
// a pixel is masked, the encoding is the same twice, and the block decodes to
// the mask's transparency. An adaptive palette without dithering gives each
// opaque pixel its nearest entry, and holds the picture's colours exactly
// when there are few enough. The first bytes choose the image:
//   byte 0: edge length 1..72;
//   byte 1: bit 0 the depth (4 or 8), bit 1 dithering, bit 2 a fixed palette
//           instead of an adaptive one, the rest extra bytes after each row.
// The rest, repeated as needed, are the pixels (blue, green, red, alpha).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

#include "encoding/ico_format.h"
#include "encoding/icon_image.h"
#include "encoding/palette.h"
#include "fuzz/fuzz_support.h"
#include "overlay/decode_icon_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace zelmor;
  using fuzz::Check;

  fuzz::ByteReader reader(data, size);
  const int32_t side = 1 + reader.Take() % 72;
  const uint8_t shape = reader.Take();
  const int bits = (shape & 1) != 0 ? 8 : 4;
  const PaletteChoice choice{(shape & 4) != 0 ? PaletteKind::kFixed : PaletteKind::kAdaptive,
                             (shape & 2) != 0 ? DitherKind::kFloydSteinberg : DitherKind::kNone};
  const int32_t stride = 4 * side + (shape >> 3);
  const std::span<const uint8_t> source = reader.Rest();
  std::vector<uint8_t> pixels(static_cast<std::size_t>(stride) * side, 0);
  for (std::size_t i = 0; !source.empty() && i < pixels.size(); ++i) {
    pixels[i] = source[i % source.size()];
  }

  const IconImageData image = EncodeIconImage(pixels.data(), side, stride, bits, choice);
  const IconImageData again = EncodeIconImage(pixels.data(), side, stride, bits, choice);
  Check(image.palette == again.palette && image.xorBitmap == again.xorBitmap,
        "the same pixels encoded differently");
  const std::size_t entries = std::size_t{1} << bits;
  Check(image.palette.size() == entries, "a palette of the wrong length");

  const auto pixel = [&](int32_t x, int32_t y) {
    return pixels.data() + static_cast<std::size_t>(y) * stride + 4 * static_cast<std::size_t>(x);
  };
  const auto index = [&](int32_t x, int32_t y) {
    const uint8_t* row =
        image.xorBitmap.data() + static_cast<std::size_t>(side - 1 - y) * XorStride(side, bits);
    return bits == 8 ? row[x] : ((x & 1) == 0 ? row[x >> 1] >> 4 : row[x >> 1] & 15);
  };
  bool anyMasked = false;
  std::set<uint32_t> colours;
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      const uint8_t* p = pixel(x, y);
      if (p[3] < 128) {
        anyMasked = true;
      } else {
        colours.insert(uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
      }
    }
  }
  if (anyMasked) {
    Check(image.palette[0] == RGBQUAD{}, "masked pixels but no black at index 0");
  }
  const bool exact = choice.palette == PaletteKind::kAdaptive &&
                     colours.size() + (anyMasked && !colours.contains(0) ? 1 : 0) <= entries;
  std::unordered_map<uint32_t, int> nearest;
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      const uint8_t* p = pixel(x, y);
      const int i = index(x, y);
      Check(static_cast<std::size_t>(i) < entries, "an index past the palette");
      if (p[3] < 128) {
        // Windows XORs a masked pixel's colour into the background.
        Check(i == 0, "a masked pixel off black");
        continue;
      }
      const RGBQUAD& got = image.palette[static_cast<std::size_t>(i)];
      if (exact) {
        Check(got.rgbRed == p[2] && got.rgbGreen == p[1] && got.rgbBlue == p[0],
              "few colours did not come back exact");
      }
      if (choice == PaletteChoice{PaletteKind::kAdaptive, DitherKind::kNone}) {
        // Each colour's nearest entry is searched for once: searching at every
        // pixel took most of this target's time.
        const uint32_t colour = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
        auto found = nearest.find(colour);
        if (found == nearest.end()) {
          found = nearest.emplace(colour, NearestPaletteIndex(image.palette, p[2], p[1], p[0]))
                      .first;
        }
        Check(i == found->second, "an opaque pixel not on its nearest entry");
      }
    }
  }

  const std::vector<uint8_t> block = SerializeIconImage(image, bits);
  int32_t width = 0;
  int32_t height = 0;
  const std::optional<Bitmap> decoded =
      DecodeIconEntry(block.data(), static_cast<uint32_t>(block.size()), width, height);
  Check(decoded && width == side && height == side, "the block does not decode at its size");
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      Check((decoded->row(y)[4 * x + 3] == 0) == (pixel(x, y)[3] < 128),
            "transparency differs from the mask");
    }
  }
  return 0;
}
