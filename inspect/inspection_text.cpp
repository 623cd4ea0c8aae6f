// SPDX-License-Identifier: GPL-3.0-or-later
#include "inspect/inspection_text.h"

namespace zelmor {
namespace {

// Unknown sides print as "?", so an undecodable entry reads "?x? ?-bit".
std::string Number(const std::optional<int32_t>& value) {
  return value ? std::to_string(*value) : "?";
}

// The directory's own fields where they disagree with the picture; all of
// them when there is no picture to compare with.
std::string DirectoryDisagreement(const InspectedEntry& entry) {
  const IcoDirEntry& dir = entry.directory;
  // Whether the picture decoded is judged from the width alone; the height is then dereferenced on
  // the same condition.
  const bool known = entry.width.has_value();
  std::string parts;
  const auto add = [&parts](const std::string& part) {
    parts += (parts.empty() ? "" : ", ") + part;
  };
  // A directory byte of 0 means 256. For example, a 0 against a 256-pixel picture agrees and adds
  // nothing, while a mismatch prints the raw byte.
  const int32_t width = dir.width == 0 ? 256 : dir.width;
  const int32_t height = dir.height == 0 ? 256 : dir.height;
  if (!known || width != *entry.width) {
    add("width " + std::to_string(dir.width));
  }
  if (!known || height != *entry.height) {
    add("height " + std::to_string(dir.height));
  }
  const bool bitsKnown = entry.bits.has_value();
  // The expected colour count is 2 to the power of the depth below 8 bits and 0 from 8 bits up.
  // For example, a 4-bit picture expects 16, and a directory count of 256 on an 8-bit picture is
  // listed.
  const uint32_t colours = bitsKnown && *entry.bits < 8 ? uint32_t{1} << *entry.bits : 0;
  if (!bitsKnown || dir.colorCount != colours) {
    add("colours " + std::to_string(dir.colorCount));
  }
  // A cursor's planes and bit count hold its hotspot, so the hotspot is always shown and the
  // planes and bits checks are skipped; the annotation is therefore never empty for a cursor.
  if (entry.hotspot) {
    add("hotspot " + std::to_string(entry.hotspot->x) + "," + std::to_string(entry.hotspot->y));
    return " (directory: " + parts + ")";
  }
  if (!known || dir.planes != 1) {
    add("planes " + std::to_string(dir.planes));
  }
  // A directory bit count of 0 is not listed when the depth is known.
  if (!bitsKnown || (dir.bitCount != 0 && dir.bitCount != *entry.bits)) {
    add("bits " + std::to_string(dir.bitCount));
  }
  return parts.empty() ? "" : " (directory: " + parts + ")";
}

}  // namespace

std::string FormatInspectionText(const IconInspection& inspection) {
  // A file shorter than the header has no count and prints "0 entries".
  std::string text = inspection.file + ": " + std::to_string(inspection.bytes) + " bytes, " +
                     std::to_string(inspection.count.value_or(0)) + " entries\n";
  for (const InspectedEntry& entry : inspection.entries) {
    text += "  entry " + std::to_string(entry.index) + ": " + Number(entry.width) + "x" +
            Number(entry.height) + " " +
            (entry.bits ? std::to_string(*entry.bits) : std::string("?")) + "-bit " +
            (entry.png ? "png" : "bmp") + ", " + std::to_string(entry.directory.bytesInRes) +
            " bytes at offset " + std::to_string(entry.directory.imageOffset) +
            DirectoryDisagreement(entry) + "\n";
  }
  // Findings follow the entry lines in the order InspectIcon produced them.
  for (const Finding& finding : inspection.findings) {
    text += std::string("  ") + (finding.level == FindingLevel::kError ? "error " : "warning ") +
            finding.code + ": " + finding.message + "\n";
  }
  return text;
}

}  // namespace zelmor
