// SPDX-License-Identifier: GPL-3.0-or-later
// What every zelmor-cli command shares: exit statuses, the shape of its
// messages, and reading an option's value given as "--name VALUE" or
// "--name=VALUE".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zelmor::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// "zelmor-cli: FILE: TEXT" on stderr.
void PrintError(const std::string& file, const std::string& text);

// A usage error on stderr, with the hint to --help.
void PrintUsageError(const std::string& error);

// True when args[i] is `name`, alone or as "name=...".
bool IsValueOption(const std::string& arg, const std::string& name);

// The value of the option at args[i] (see IsValueOption), moving i past a
// separate value. False, with `error` set, when no value follows; `what`
// names the value in that message ("a value", "a folder").
bool TakeOptionValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
                     const std::string& what, std::string& value, std::string& error);

}  // namespace zelmor::cli
