// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/paths.h"

namespace zelmor {

// Parts are cut off in order: drive, then folder, then extension, and whatever is left is the
// base. For example, "C:\pics\cat.tar.gz" gives "C:", "\pics\", "cat.tar" and ".gz".
PathParts SplitPath(std::string_view path) {
  PathParts parts;
  if (path.size() >= 2 && path[1] == ':') {
    parts.drive = std::string(path.substr(0, 2));
    path.remove_prefix(2);
  }
  const std::size_t slash = path.find_last_of("/\\");
  if (slash != std::string_view::npos) {
    parts.folder = std::string(path.substr(0, slash + 1));
    path.remove_prefix(slash + 1);
  }
  // Only the name after the folder is searched, so a dot in a folder is never taken as the
  // extension. ".cfg" gives an empty base.
  const std::size_t dot = path.rfind('.');
  if (dot != std::string_view::npos) {
    parts.extension = std::string(path.substr(dot));
    path = path.substr(0, dot);
  }
  parts.base = std::string(path);
  return parts;
}

bool HasIcoExtension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::string_view tail = dot == std::string_view::npos ? path : path.substr(dot);
  constexpr std::string_view kIco = ".ico";
  // "a.ICO" passes and "a.icon" fails here, on length.
  if (tail.size() != kIco.size()) {
    return false;
  }
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    if (c != kIco[i]) {
      return false;
    }
  }
  return true;
}

std::string DefaultOutputPath(std::string_view inputPath) {
  // An empty input gives an empty result rather than a bare "生成.ico".
  if (inputPath.empty()) {
    return {};
  }
  const PathParts parts = SplitPath(inputPath);
  return parts.drive + parts.folder + parts.base + "生成.ico";
}

}  // namespace zelmor
