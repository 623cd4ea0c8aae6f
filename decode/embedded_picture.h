// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zelmor {

// The bytes a data: URL holds (base64 or percent-encoded), or nothing when the
// text is no data: URL. Spaces inside base64 are passed over, as browsers do.
std::optional<std::vector<uint8_t>> DataUrlBytes(std::string_view url);

struct DeclaredSize {
  uint64_t width = 0;
  uint64_t height = 0;
};

// The size a picture's header declares, read from the header alone: a PNG's
// IHDR, a JPEG's first SOF, a GIF's logical screen, a BMP's info header.
// Nothing for other formats and for headers cut short.
std::optional<DeclaredSize> DeclaredPictureSize(const std::vector<uint8_t>& bytes);

}  // namespace zelmor
