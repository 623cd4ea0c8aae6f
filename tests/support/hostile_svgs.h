// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelmor::testing {

// Documents that ask librsvg for far more time or memory than a drawing may
// take, each a few hundred KiB at most.

// `count` small rectangles, each through a filter of huge blur and dilation.
std::string FilterFloodSvg(int count);
// One <text> of `characters` characters.
std::string TextFloodSvg(int characters);
// An <image> whose data: URL holds a picture declaring width x height pixels
// and almost no data: "png", "jpeg" or "gif".
std::string EmbeddedPictureSvg(const std::string& format, uint32_t width, uint32_t height);
// Small enough for the markup budget, yet endless to draw: noise of a hundred
// thousand octaves over the whole canvas.
std::string TurbulenceOctavesSvg();

std::string Base64(const std::vector<uint8_t>& bytes);

}  // namespace zelmor::testing
