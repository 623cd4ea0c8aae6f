// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

#include "generate/icon_settings.h"

namespace zelmor {

// The kind of file an output path asks for, by its extension in any letter
// case: ".icns" a macOS icon family, ".cur" a cursor, anything else an icon.
IconFileKind IconFileKindOf(std::string_view outputPath);

}  // namespace zelmor
