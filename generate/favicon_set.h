// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "generate/icon_settings.h"

namespace zelmor {

// The apple-touch icon's side, and the margin around the picture inside it:
// iOS fills no transparency and rounds the corners, so the picture is drawn
// at 148 x 148 over the background, 16 px from every edge.
inline constexpr int32_t kAppleTouchSide = 180;
inline constexpr int32_t kAppleTouchMargin = 16;

// Writes the web's icon set for the picture at `masterPath` into the existing
// folder `folder`: favicon.ico (16, 32 and 48 px, 32-bit), apple-touch-icon.png
// (opaque over `background`, 0xRRGGBB), icon-192.png, icon-512.png, icon.svg
// (the master's bytes, when it is an .svg) and site.webmanifest. Each file
// replaces any earlier one whole; when anything fails before the first file
// is committed, none is. Returns the HTML <link> lines that use the set, one
// per line, or nothing after a failure reported through ShowMessage. A
// FileError while writing propagates.
std::optional<std::string> WriteFaviconSet(const std::string& folder, const std::string& masterPath,
                                           uint32_t background, FitMode fit);

}  // namespace zelmor
