// SPDX-License-Identifier: GPL-3.0-or-later
#include "generate/icon_file_kind.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/paths.h"

namespace zelmor {

// Letter case is folded so ".ICNS" or ".Cur" pick the same kind as their lower-case forms.
IconFileKind IconFileKindOf(std::string_view outputPath) {
  std::string extension = SplitPath(outputPath).extension;
  // Only ASCII bytes are lowered; bytes of 0x80 and above pass unchanged, so a locale's tolower
  // cannot alter parts of a non-ASCII name.
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
    return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c);
  });
  if (extension == ".icns") {
    return IconFileKind::kIcns;
  }
  if (extension == ".cur") {
    return IconFileKind::kCur;
  }
  // Any other extension, and a path with none, gives an icon.
  return IconFileKind::kIco;
}

}  // namespace zelmor
