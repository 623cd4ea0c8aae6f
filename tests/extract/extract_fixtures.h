// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "encoding/icon_image.h"

namespace zelmor::testing {

// A size x size picture with a soft round edge: every alpha from 0 to 255,
// in colour where it is transparent too.
std::vector<uint8_t> SoftDisc(int32_t size, uint32_t seed);

// An icon as Zelmor writes it: one entry per size at `bits`, from SoftDisc.
std::vector<uint8_t> SoftIcon(const std::vector<int32_t>& sizes, int bits, uint32_t seed);

}  // namespace zelmor::testing
