// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "image/bitmap.h"

namespace zelmor {

// One use of the imaging layer by an engine run. Creating it prepares the
// decoders (their allocation limit among them); it cannot fail.
class ImagingSession {
 public:
  ImagingSession();
  ~ImagingSession();
  ImagingSession(const ImagingSession&) = delete;
  ImagingSession& operator=(const ImagingSession&) = delete;
};

// Decodes the picture file at `path` with the installed Qt image plugins (the
// first frame of an animation), as stored: no orientation tag is applied.
// `format` names the plugin to use ("png", "gif", ...); when empty, Qt looks
// at the content and then the extension. Nothing for an unreadable, damaged
// or unsupported file, or a picture over kMaxDecodedImageBytes.
std::optional<Bitmap> ReadPictureWithQt(const std::string& path, std::string_view format);

// Decodes PNG bytes held in memory, under the same limit.
std::optional<Bitmap> DecodePngBytes(const uint8_t* data, std::size_t size);

}  // namespace zelmor
