// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decode/vector_picture.h"

namespace zelmor {

// No icon document comes near this; it bounds what is read, and what an SVGZ
// may inflate to.
inline constexpr std::size_t kMaxVectorDocumentBytes = std::size_t{64} << 20;

// The markup of an SVG or SVGZ document (inflated), once it has passed every
// check made before a renderer sees it: its size, one layer of gzip at most,
// and the work its markup asks for (svg_work_limit.h). Nothing otherwise;
// `refusal`, when given, then says why.
std::optional<std::vector<uint8_t>> VectorMarkup(const uint8_t* data, std::size_t size,
                                                 VectorRefusal* refusal = nullptr);

// The same for the file at `path`; unreadable when it cannot be read.
std::optional<std::vector<uint8_t>> VectorMarkupOfFile(const std::string& path,
                                                       VectorRefusal* refusal = nullptr);

}  // namespace zelmor
