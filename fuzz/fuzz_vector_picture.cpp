// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as an SVG or SVGZ document: the markup's work estimate, the
// gzip bound and librsvg's parser, then a render at a size the first byte picks.
// Programs draw in a helper process that ends a drawing past its bounds; this
// target draws in its own process, so it draws only documents of a small
// fraction of the work budget (every seed but the floods). Documents nearer
// the budget (text or filters drawn thousands of times, groups that <use>
// themselves, which librsvg draws again several levels deep before it stops)
// take seconds each under the sanitizers, and would be reported as hangs.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "decode/svg_work_limit.h"
#include "decode/vector_markup.h"
#include "decode/vector_picture.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr uint64_t kWorkDrawnHere = 500;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace zelmor;
  fuzz::ByteReader reader(data, size);
  const int32_t side = 1 + reader.Take() % 64;
  const auto rest = reader.Rest();
  const std::optional<VectorPicture> picture = VectorPicture::LoadBytes(rest.data(), rest.size());
  if (!picture) {
    return 0;
  }
  fuzz::Check(picture->width() > 0 && picture->height() > 0, "a loaded document has no size");
  const std::optional<std::vector<uint8_t>> markup = VectorMarkup(rest.data(), rest.size());
  fuzz::Check(markup.has_value(), "a loaded document has no markup");
  SvgWorkLimits small;
  small.maxWork = kWorkDrawnHere;
  if (!SvgWorkWithinLimits(
          std::string_view(reinterpret_cast<const char*>(markup->data()), markup->size()), small)) {
    return 0;
  }
  const std::optional<Bitmap> bitmap = picture->Render(side, side, -1.5, 0.5, side + 2.0, side);
  if (!bitmap) {
    return 0;
  }
  fuzz::Check(bitmap->width() == side && bitmap->height() == side, "the canvas is not as asked");
  for (int32_t y = 0; y < side; ++y) {
    const uint8_t* pixel = bitmap->row(y);
    for (int32_t x = 0; x < side; ++x, pixel += 4) {
      fuzz::Check(pixel[3] != 0 || (pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0),
                  "a clear pixel keeps colour bytes");
    }
  }
  return 0;
}
