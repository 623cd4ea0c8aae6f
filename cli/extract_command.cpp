// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/extract_command.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>

#include "cli/cli_options.h"
#include "cli/command_line.h"
#include "extract/extract_icons.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/qt_image_reader.h"

namespace zelmor::cli {
namespace {

constexpr char kOption[] = "--extract";

struct ExtractOptions {
  std::string folder;
  bool help = false;
  std::vector<std::string> inputs;
};

// Options and inputs may come in any order, and "-h" does not stop the scan, so a later usage
// error still wins over help.
std::optional<ExtractOptions> Parse(const std::vector<std::string>& args, std::string& error) {
  ExtractOptions options;
  bool folderGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (IsValueOption(arg, kOption)) {
      // A second folder is an error rather than a silent replacement.
      if (folderGiven) {
        error = "--extract given twice";
        return std::nullopt;
      }
      if (!TakeOptionValue(args, i, kOption, "a folder", options.folder, error)) {
        return std::nullopt;
      }
      if (options.folder.empty()) {
        error = "empty folder for --extract";
        return std::nullopt;
      }
      folderGiven = true;
    } else if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--") {
      // Everything after "--" is an input, even names that start with '-'.
      options.inputs.insert(options.inputs.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                            args.end());
      break;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + arg + " with --extract";
      return std::nullopt;
    } else {
      options.inputs.push_back(arg);
    }
  }
  // Help needs no inputs, but it is checked only after the whole scan succeeds.
  if (!options.help && options.inputs.empty()) {
    error = "no input file";
    return std::nullopt;
  }
  return options;
}

}  // namespace

bool IsExtractCommand(const std::vector<std::string>& args) {
  // Only arguments before "--" count, so an input file named "--extract" after it does not select
  // this command.
  const auto end = std::find(args.begin(), args.end(), "--");
  return std::any_of(args.begin(), end,
                     [](const std::string& arg) { return IsValueOption(arg, kOption); });
}

int RunExtractCommand(const std::vector<std::string>& args) {
  std::string error;
  const std::optional<ExtractOptions> options = Parse(args, error);
  if (!options) {
    PrintUsageError(error);
    return kExitUsage;
  }
  if (options->help) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  // Outputs go into this folder only; it is not made for the caller.
  if (!PathExists(options->folder) || IsRegularFile(options->folder)) {
    PrintError(options->folder, "No such folder.");
    return kExitFailed;
  }

  // One session spans every input rather than one per file.
  const ImagingSession imaging;
  // The same ExtractNames is passed to every input's ExtractIcons call, so its state carries from
  // one input to the next.
  ExtractNames names;
  bool failed = false;
  for (const std::string& input : options->inputs) {
    std::vector<std::string> written;
    // While this iteration lasts, messages are routed to stderr under the current input's name.
    const ScopedMessageSink sink(
        [&input](const std::string& text, MessageIcon) { PrintError(input, text); });
    bool done = false;
    // Exceptions are caught per input, so a failing file leaves done false and the loop goes on
    // with the next input.
    try {
      done = ExtractIcons(input, options->folder, names, written);
    } catch (const FileError& fileError) {
      PrintError(input, fileError.UserText());
    } catch (const std::exception& other) {
      PrintError(input, other.what());
    }
    // The paths written before a failure are still listed.
    for (const std::string& path : written) {
      std::printf("%s\n", path.c_str());
    }
    // Flushing per input keeps each input's paths on stdout ahead of the next input's messages on
    // stderr.
    std::fflush(stdout);
    failed = failed || !done;
  }
  return failed ? kExitFailed : kExitOk;
}

}  // namespace zelmor::cli
