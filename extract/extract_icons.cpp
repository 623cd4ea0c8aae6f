// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/extract_icons.h"

#include <memory>
#include <new>
#include <utility>

#include "extract/pe_icon_groups.h"
#include "extract/pe_resources.h"
#include "extract/shown_entries.h"
#include "overlay/ico_reader.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/paths.h"

namespace zelmor {
namespace {

// One output held in memory until every output of the input has been built: the name it claimed
// and its complete bytes.
struct PendingFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Shows `text` as an error message and returns false, so that a caller can report and fail in one
// statement.
bool Fail(const std::string& text) {
  ShowMessage(text, MessageIcon::kError);
  return false;
}

// Reads the PE resources, rebuilds each icon group as ICO bytes and queues it under BASE-NAME.ico.
// Fails when reading or building sets an error, or when no group exists.
bool FromProgram(std::span<const uint8_t> bytes, const std::string& base, ExtractNames& names,
                 std::vector<PendingFile>& pending) {
  PeResourceError error;
  const std::vector<PeResource> resources = ReadPeResources(bytes, error);
  std::vector<PeIconGroup> groups;
  // Groups are built only when the resources were read without fault; BuildPeIconGroups clears the
  // same error object before it writes to it.
  if (error.text.empty()) {
    groups = BuildPeIconGroups(resources, error);
  }
  if (!error.text.empty()) {
    return Fail(error.text);
  }
  if (groups.empty()) {
    return Fail("The program file holds no icons.");
  }
  for (PeIconGroup& group : groups) {
    // A group named by a string can hold any character, so its name goes through SafeNamePart.
    // Group 1 of "app" becomes "app-1.ico".
    pending.push_back(
        {names.Claim(base + "-" + SafeNamePart(group.name), ".ico"), std::move(group.ico)});
  }
  return true;
}

// Decodes every ICO or CUR entry and queues it as a PNG named BASE-WxH-BITS. A 32x32 entry of 32
// bits in "app" gives "app-32x32-32.png", and a second entry of that form gives
// "app-32x32-32-2.png".
bool FromIcon(std::span<const uint8_t> bytes, const std::string& base, ExtractNames& names,
              std::vector<PendingFile>& pending) {
  std::string error;
  std::vector<ShownEntry> entries = ReadShownEntries(bytes, error);
  if (!error.empty()) {
    return Fail(error);
  }
  for (ShownEntry& entry : entries) {
    const std::string stem = base + "-" + std::to_string(entry.width) + "x" +
                             std::to_string(entry.height) + "-" + std::to_string(entry.bits);
    pending.push_back({names.Claim(stem, ".png"), std::move(entry.png)});
  }
  return true;
}

}  // namespace

std::string ExtractNames::Claim(const std::string& stem, const std::string& extension) {
  std::string name = stem + extension;
  // The counter is keyed by the full first name and starts at 2. std::map keeps the reference
  // valid while the loop runs. Three claims of "app" ".png" give "app.png", "app-2.png" and
  // "app-3.png". If "app-2.png" was already claimed directly, the second claim skips on to
  // "app-3.png".
  int& n = next_.try_emplace(name, 2).first->second;
  while (!used_.insert(name).second) {
    name = stem + "-" + std::to_string(n++) + extension;
  }
  return name;
}

std::string SafeNamePart(const std::string& part) {
  std::string safe;
  for (const char c : part) {
    const auto u = static_cast<unsigned char>(c);
    safe += (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F) ? '_' : c;
  }
  // find_first_not_of gives npos for an empty part as well as an all-dot one, so "" becomes "_"
  // and ".." becomes "_..".
  if (safe.find_first_not_of('.') == std::string::npos) {
    safe.insert(safe.begin(), '_');
  }
  return safe;
}

bool ExtractIcons(const std::string& input, const std::string& folder, ExtractNames& names,
                  std::vector<std::string>& written) {
  std::vector<uint8_t> bytes;
  switch (ReadFileBytes(input, bytes)) {
    case IcoFault::kNone:
      break;
    case IcoFault::kMissing:
      return Fail("File does not exist.");
    default:
      return Fail("Failed to open the file.");
  }
  const std::string base = SafeNamePart(SplitPath(input).base);
  std::vector<PendingFile> pending;
  // Only allocation failure is caught here. It can come from reading, rebuilding, decoding or
  // encoding.
  try {
    if (LooksLikePeFile(bytes)) {
      if (!FromProgram(bytes, base, names, pending)) return false;
    } else if (LooksLikeIconFile(bytes)) {
      if (!FromIcon(bytes, base, names, pending)) return false;
    } else {
      return Fail("Not an icon, cursor or Windows program file.");
    }
  } catch (const std::bad_alloc&) {
    return Fail("Not enough memory to extract the icons.");
  }
  // Everything was read and built first, so a file that proves damaged has
  // written nothing; each output takes its name only once it is complete.
  for (const PendingFile& file : pending) {
    const std::string path = folder + "/" + file.name;
    std::unique_ptr<OutputFile> out = OutputFile::Create(path);
    // A failed create returns at once. Outputs committed before it stay on disk and remain listed
    // in `written`.
    if (!out) {
      return Fail("Failed to create " + path + ".");
    }
    out->Write(file.bytes);
    out->Commit();
    written.push_back(path);
  }
  return true;
}

}  // namespace zelmor
