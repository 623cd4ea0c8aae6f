// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace zelmor::cli {

// True when the arguments after the program name ask for --extract (before
// any "--").
bool IsExtractCommand(const std::vector<std::string>& args);

// zelmor-cli --extract DIR INPUT...: writes the entries of each icon or
// cursor as PNGs and the icon groups of each program as .ico files into the
// existing folder DIR, each written path on stdout. Returns the exit status:
// 0 when every input gave its files, 1 when any failed (the others still
// run), 2 for a usage error.
int RunExtractCommand(const std::vector<std::string>& args);

}  // namespace zelmor::cli
