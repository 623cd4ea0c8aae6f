// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_line.h"

#include <cstdio>

namespace zelmor::cli {

// Writes to stderr with no flush; the caller's ordering against stdout is not handled here.
void PrintError(const std::string& file, const std::string& text) {
  std::fprintf(stderr, "zelmor-cli: %s: %s\n", file.c_str(), text.c_str());
}

void PrintUsageError(const std::string& error) {
  std::fprintf(stderr, "zelmor-cli: %s\nTry 'zelmor-cli --help' for more information.\n",
               error.c_str());
}

bool IsValueOption(const std::string& arg, const std::string& name) {
  // The rfind at position 0 is a prefix test, so "--preview=a.png" matches "--preview" but
  // "--previewer" does not.
  return arg == name || arg.rfind(name + "=", 0) == 0;
}

bool TakeOptionValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
                     const std::string& what, std::string& value, std::string& error) {
  const std::string& arg = args[i];
  if (arg == name) {
    // A bare option as the last argument has no value to take.
    if (i + 1 >= args.size()) {
      error = "option " + name + " needs " + what;
      return false;
    }
    // The pre-increment moves the caller's loop index onto the value, so its own ++i then skips
    // past it.
    value = args[++i];
  } else {
    // For "--extract=out" this gives "out"; "--extract=" gives an empty value, which callers must
    // reject themselves.
    value = arg.substr(name.size() + 1);
  }
  return true;
}

}  // namespace zelmor::cli
