// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a HEIF (HEVC) file through libheif, then the colour step LoadPictureFile
// applies to what it decodes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "colour/colour_profile.h"
#include "decode/heif_decoder.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace zelmor;
  std::optional<DecodedPicture> picture = DecodeHeif(std::span<const uint8_t>(data, size));
  if (picture) {
    ConvertPictureColourToSrgb(picture->pixels, picture->colour);
    fuzz::CheckDecodedPicture(picture->pixels);
  }
  return 0;
}
