// SPDX-License-Identifier: GPL-3.0-or-later
#include "inspect/inspection_json.h"

#include <cstdio>

namespace zelmor {
namespace {

// A JSON string: quotes, backslashes and control characters escaped, every
// other byte as it is (paths and messages are UTF-8).
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Only the quote and the backslash take a backslash prefix; a byte of 0x80 or more passes
    // through unchanged, which keeps UTF-8 sequences intact.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// An unset optional becomes the bare JSON literal null, and a set one becomes its decimal text;
// for example a type of 1 is written as 1.
template <typename T>
std::string OrNull(const std::optional<T>& value) {
  return value ? std::to_string(*value) : "null";
}

// The value is inserted as is, so callers must already have turned it into JSON text; strings go
// through Quoted first.
std::string Field(const char* name, const std::string& value) {
  return Quoted(name) + ": " + value;
}

// Width, height and bits come from the decoded picture and are null when the block does not
// decode. Bytes, offset and the directory object repeat the directory as written, so a directory
// width of 0 stays 0 here.
std::string EntryJson(const InspectedEntry& entry) {
  const IcoDirEntry& dir = entry.directory;
  return "{" + Field("index", std::to_string(entry.index)) + ", " +
         Field("width", OrNull(entry.width)) + ", " + Field("height", OrNull(entry.height)) + ", " +
         Field("bits", OrNull(entry.bits)) + ", " +
         Field("format", Quoted(entry.png ? "png" : "bmp")) + ", " +
         Field("bytes", std::to_string(dir.bytesInRes)) + ", " +
         Field("offset", std::to_string(dir.imageOffset)) + ", " +
         Field("directory", "{" + Field("width", std::to_string(dir.width)) + ", " +
                                Field("height", std::to_string(dir.height)) + ", " +
                                Field("colors", std::to_string(dir.colorCount)) + ", " +
                                Field("planes", std::to_string(dir.planes)) + ", " +
                                Field("bits", std::to_string(dir.bitCount)) + "}") +
         // Only cursors have one, so an icon's object is as it always was.
         (entry.hotspot ? ", " + Field("hotspot", "{" +
                                                     Field("x", std::to_string(entry.hotspot->x)) +
                                                     ", " +
                                                     Field("y", std::to_string(entry.hotspot->y)) +
                                                     "}")
                        : std::string()) +
         "}";
}

// The entry is null for findings that concern the file or the icon as a whole.
std::string FindingJson(const Finding& finding) {
  return "{" + Field("level", Quoted(finding.level == FindingLevel::kError ? "error" : "warning")) +
         ", " + Field("code", Quoted(finding.code)) + ", " + Field("entry", OrNull(finding.entry)) +
         ", " + Field("message", Quoted(finding.message)) + "}";
}

// Each item goes on its own line behind `indent`, with a comma after all but the last; an empty
// vector stays "[]" on the field's line.
template <typename T, typename F>
std::string List(const std::vector<T>& items, F format, const char* indent) {
  if (items.empty()) {
    return "[]";
  }
  std::string out = "[\n";
  for (std::size_t i = 0; i < items.size(); ++i) {
    out += indent + format(items[i]) + (i + 1 < items.size() ? ",\n" : "\n");
  }
  // The closing bracket takes the first four characters of `indent`. With the six-space indent
  // used below, that puts it under the four-space field it closes, so `indent` must be at least
  // four characters long.
  return out + std::string(indent, indent + 4) + "]";
}

}  // namespace

std::string FormatInspectionJson(std::span<const IconInspection> inspections) {
  // Objects are separated by ",\n", and each one opens on a new line with two spaces of indent.
  std::string out = "[";
  for (std::size_t i = 0; i < inspections.size(); ++i) {
    const IconInspection& it = inspections[i];
    out += std::string(i == 0 ? "\n" : ",\n") + "  {" + Field("file", Quoted(it.file)) + ",\n" +
           "    " + Field("bytes", std::to_string(it.bytes)) + ",\n" + "    " +
           Field("type", OrNull(it.type)) + ",\n" + "    " + Field("count", OrNull(it.count)) +
           ",\n" + "    " + Field("entries", List(it.entries, EntryJson, "      ")) + ",\n" +
           "    " + Field("findings", List(it.findings, FindingJson, "      ")) + "}";
  }
  // An empty span gives "[]\n"; otherwise the last object is followed by a newline before the
  // bracket.
  return out + (inspections.empty() ? "]\n" : "\n]\n");
}

}  // namespace zelmor
