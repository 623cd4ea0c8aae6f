// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace zelmor {

// The file names a run has given out inside its folder, so that no two
// outputs of one run take the same name: "app-48x48-8.png", then
// "app-48x48-8-2.png", "app-48x48-8-3.png".
class ExtractNames {
 public:
  // `stem` without its extension, `extension` with its dot.
  std::string Claim(const std::string& stem, const std::string& extension);

 private:
  std::set<std::string> used_;
  std::map<std::string, int> next_;  // the number to try next for a stem
};

// A name part made safe for one folder: path separators, ':' and control
// characters become '_', and an empty or all-dot part gets a '_' in front,
// so that the result never leaves the folder.
std::string SafeNamePart(const std::string& part);

// Writes what the icon, cursor or program file at `input` holds into the
// existing folder `folder`:
// - an .ico or .cur (by its content): every entry as shown
//   (DecodeIconEntryAsShown) as an RGBA PNG, BASE-WxH-BITS.png;
// - a PE program or library ("MZ"): every RT_GROUP_ICON as BASE-ID.ico, the
//   images byte for byte as stored.
// BASE is the input's base name. Every output is read and built before the
// first is written, and each is written whole (temporary file and rename),
// so a damaged input leaves nothing. Reports each failure through ShowMessage
// and returns false; appends each written path to `written`. A FileError
// while writing propagates. Needs a live ImagingSession.
bool ExtractIcons(const std::string& input, const std::string& folder, ExtractNames& names,
                  std::vector<std::string>& written);

}  // namespace zelmor
