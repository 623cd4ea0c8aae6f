// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a BMP file through the decoder of our own: every header
// kind, depth and coding, and every cut.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "decode/bmp_decoder.h"
#include "decode/picture_file.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace zelmor;
  const std::optional<DecodedPicture> decoded = DecodeBmp(data, size);
  if (!decoded) {
    return 0;
  }
  fuzz::CheckDecodedPicture(decoded->pixels, true);
  return 0;
}
