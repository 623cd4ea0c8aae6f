// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "image/bitmap.h"
#include "platform/qt_image_reader.h"

namespace zelmor {

// Decodes a picture file of any format Zelmor reads (the first frame of an
// animation), upright and in sRGB. Nothing for a missing file, a folder, an
// unreadable, damaged or unsupported file, or a picture over the limit.
// Needs a live ImagingSession.
std::optional<Bitmap> LoadPictureFile(const std::string& path);

}  // namespace zelmor
