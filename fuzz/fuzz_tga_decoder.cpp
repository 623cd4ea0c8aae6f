// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a TGA file through the decoder of our own: every header
// kind, depth and coding, and every cut.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "decode/picture_file.h"
#include "decode/tga_decoder.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace zelmor;
  const std::optional<Bitmap> decoded = DecodeTga(data, size);
  if (!decoded) {
    return 0;
  }
  fuzz::CheckDecodedPicture(*decoded, true);
  return 0;
}
