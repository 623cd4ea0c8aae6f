// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/inspect_command.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>

#include "cli/cli_options.h"
#include "cli/command_line.h"
#include "decode/picture_file.h"
#include "inspect/contact_sheet.h"
#include "inspect/icon_inspection.h"
#include "inspect/inspection_json.h"
#include "inspect/inspection_text.h"
#include "overlay/ico_reader.h"
#include "platform/files.h"
#include "platform/png_file.h"

namespace zelmor::cli {
namespace {

// Without --json, each icon is printed as soon as it is inspected; with it, all are collected and
// printed once.
struct InspectOptions {
  bool json = false;
  std::string preview;  // empty: no sheet
  bool help = false;
  std::vector<std::string> icons;
};

std::optional<InspectOptions> Parse(const std::vector<std::string>& args, std::string& error) {
  InspectOptions options;
  bool previewGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The command word itself is skipped, so repeating it is harmless.
    if (arg == "--inspect") {
      continue;
    }
    if (arg == "--json") {
      options.json = true;
    } else if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (IsValueOption(arg, "--preview")) {
      if (!TakeOptionValue(args, i, "--preview", "a value", options.preview, error)) {
        return std::nullopt;
      }
      // "--preview=" reaches here with an empty path.
      if (options.preview.empty()) {
        error = "empty preview path";
        return std::nullopt;
      }
      previewGiven = true;
    } else if (arg == "--") {
      options.icons.insert(options.icons.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                           args.end());
      break;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + arg + " with --inspect";
      return std::nullopt;
    } else {
      options.icons.push_back(arg);
    }
  }
  // Help skips the input checks below, so "--inspect --help" needs no icon.
  if (options.help) {
    return options;
  }
  if (options.icons.empty()) {
    error = "no input file";
    return std::nullopt;
  }
  // There is one sheet path, so two icons would write over the same file.
  if (previewGiven && options.icons.size() > 1) {
    error = "--preview takes only one icon";
    return std::nullopt;
  }
  return options;
}

// The file's bytes, or nothing after its message on stderr.
std::optional<std::vector<uint8_t>> ReadIcon(const std::string& path) {
  // A read failure is reported here and the caller counts it as failed without inspecting the
  // file.
  std::vector<uint8_t> bytes;
  try {
    const IcoFault fault = ReadFileBytes(path, bytes);
    // kMissing gets its own message; every other fault is reported as an open failure.
    if (fault != IcoFault::kNone) {
      PrintError(path,
                 fault == IcoFault::kMissing ? "File does not exist." : "Failed to open the file.");
      return std::nullopt;
    }
  } catch (const FileError& error) {
    PrintError(path, error.UserText());
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    PrintError(path, "Not enough memory to read the file.");
    return std::nullopt;
  }
  return bytes;
}

// Returns false after printing why; the message names the icon for drawing problems and the sheet
// path for writing problems.
bool WriteSheet(const std::string& icon, const std::vector<uint8_t>& bytes,
                const IconInspection& inspection, const std::string& path) {
  try {
    const std::optional<Bitmap> sheet = DrawContactSheet(bytes, inspection);
    // Nothing is drawn for two reasons, told apart by whether the inspection found any entry.
    if (!sheet) {
      PrintError(icon, inspection.entries.empty()
                           ? "no entry to show on the contact sheet"
                           : "the contact sheet would be larger than 8192 x 8192 pixels");
      return false;
    }
    // The sheet is drawn in full before anything is written, so a drawing failure leaves no file.
    if (!WritePngFile(*sheet, path)) {
      PrintError(path, "Failed to create output file.");
      return false;
    }
  } catch (const FileError& error) {
    PrintError(path, error.UserText());
    return false;
  } catch (const std::bad_alloc&) {
    PrintError(path, "Not enough memory to draw the contact sheet.");
    return false;
  }
  return true;
}

}  // namespace

// Only the exact word "--inspect" counts; "--inspect=..." does not select this command.
bool IsInspectCommand(const std::vector<std::string>& args) {
  const auto end = std::find(args.begin(), args.end(), "--");
  return std::find(args.begin(), end, "--inspect") != end;
}

int RunInspectCommand(const std::vector<std::string>& args) {
  std::string error;
  const std::optional<InspectOptions> options = Parse(args, error);
  if (!options) {
    PrintUsageError(error);
    return kExitUsage;
  }
  if (options->help) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }

  const ImagingSession imaging;
  bool failed = false;
  std::vector<IconInspection> inspections;
  for (const std::string& icon : options->icons) {
    // An unreadable icon prints no inspection at all, not even in the JSON array.
    const std::optional<std::vector<uint8_t>> bytes = ReadIcon(icon);
    if (!bytes) {
      failed = true;
      continue;
    }
    // The inspection is made from bytes alone, so the file name is set afterwards for the output.
    IconInspection inspection = InspectIcon(*bytes);
    inspection.file = icon;
    // Error findings set the exit status, but the icon is still printed and previewed.
    failed = failed || inspection.HasError();
    // The preview is empty unless Parse accepted it, and then there is only one icon.
    if (!options->preview.empty() && !WriteSheet(icon, *bytes, inspection, options->preview)) {
      failed = true;
    }
    if (options->json) {
      inspections.push_back(std::move(inspection));
    } else {
      std::fputs(FormatInspectionText(inspection).c_str(), stdout);
    }
  }
  // The array is written even when every read failed, after all messages on stderr.
  if (options->json) {
    std::fputs(FormatInspectionJson(inspections).c_str(), stdout);
  }
  std::fflush(stdout);
  return failed ? kExitFailed : kExitOk;
}

}  // namespace zelmor::cli
