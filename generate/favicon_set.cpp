// SPDX-License-Identifier: GPL-3.0-or-later
#include "generate/favicon_set.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "decode/picture_file.h"
#include "encoding/ico_format.h"
#include "encoding/icon_image.h"
#include "encoding/png_stream.h"
#include "generate/entry_canvases.h"
#include "generate/icon_sources.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/paths.h"

namespace zelmor {
namespace {

// 148. It is also one of the rendered sizes, so that canvas fills the inset exactly.
constexpr int32_t kTouchPicture = kAppleTouchSide - 2 * kAppleTouchMargin;

// A file's name within the folder and its complete contents, all built before anything is written.
struct SetFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Every PNG in the set is encoded with the quick effort.
std::vector<uint8_t> Png(const Bitmap& bitmap) {
  return EncodePngStream(bitmap.data(), bitmap.width(), bitmap.height(), bitmap.stride(),
                         PngEffort::kQuick);
}

// The picture over an opaque background, inset by the margin on every side.
Bitmap AppleTouch(const Bitmap& picture, uint32_t background) {
  // `background` is 0xRRGGBB and its top byte is ignored. Pixels are stored as blue, green, red,
  // alpha, in the order the loops below write them.
  const uint8_t red = static_cast<uint8_t>(background >> 16);
  const uint8_t green = static_cast<uint8_t>(background >> 8);
  const uint8_t blue = static_cast<uint8_t>(background);
  Bitmap out(kAppleTouchSide, kAppleTouchSide);
  for (int32_t y = 0; y < kAppleTouchSide; ++y) {
    uint8_t* row = out.row(y);
    for (int32_t x = 0; x < kAppleTouchSide; ++x) {
      row[4 * x] = blue;
      row[4 * x + 1] = green;
      row[4 * x + 2] = red;
      row[4 * x + 3] = 255;
    }
  }
  // The picture's alpha is never copied, so every pixel stays opaque. For example, red 200 at
  // alpha 128 over a background red of 0 gives (25600 + 0 + 127) / 255 = 100.
  for (int32_t y = 0; y < kTouchPicture; ++y) {
    const uint8_t* from = picture.row(y);
    uint8_t* to = out.row(y + kAppleTouchMargin) + 4 * kAppleTouchMargin;
    for (int32_t x = 0; x < kTouchPicture; ++x) {
      const uint32_t alpha = from[4 * x + 3];
      for (int c = 0; c < 3; ++c) {
        // Straight alpha over an opaque colour, rounded.
        to[4 * x + c] = static_cast<uint8_t>(
            (from[4 * x + c] * alpha + to[4 * x + c] * (255 - alpha) + 127) / 255);
      }
    }
  }
  return out;
}

// The extension is compared case-insensitively, so .SVG counts as well.
bool IsSvgPath(const std::string& path) {
  std::string extension = SplitPath(path).extension;
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".svg";
}

// Keeps only the bytes that were actually read, up to the reported length. Returns nothing only
// when the file cannot be opened.
std::optional<std::vector<uint8_t>> ReadWhole(const std::string& path) {
  const std::unique_ptr<InputFile> file = InputFile::Open(path);
  if (!file) {
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(static_cast<std::size_t>(file->Length()));
  bytes.resize(file->Read(bytes.data(), bytes.size()));
  return bytes;
}

// The 192 and 512 PNGs are always listed; icon.svg is added only when it is written.
std::string Manifest(bool svg) {
  std::string icons =
      "    {\"src\": \"icon-192.png\", \"sizes\": \"192x192\", \"type\": \"image/png\"},\n"
      "    {\"src\": \"icon-512.png\", \"sizes\": \"512x512\", \"type\": \"image/png\"}";
  if (svg) {
    icons += ",\n    {\"src\": \"icon.svg\", \"sizes\": \"any\", \"type\": \"image/svg+xml\"}";
  }
  return "{\n  \"icons\": [\n" + icons + "\n  ]\n}\n";
}

std::string LinkLines(bool svg) {
  // The sizes named here are the three that BuildSet puts into favicon.ico.
  std::string lines = "<link rel=\"icon\" href=\"favicon.ico\" sizes=\"16x16 32x32 48x48\">\n";
  if (svg) {
    lines += "<link rel=\"icon\" href=\"icon.svg\" type=\"image/svg+xml\">\n";
  }
  lines += "<link rel=\"apple-touch-icon\" href=\"apple-touch-icon.png\">\n";
  lines += "<link rel=\"manifest\" href=\"site.webmanifest\">\n";
  return lines;
}

// Every file of the set, in memory.
std::vector<SetFile> BuildSet(const std::vector<IconSource>& sources, uint32_t background,
                              FitMode fit, const std::optional<std::vector<uint8_t>>& svg) {
  // The order matters: indices 0 to 2 (512, 192 and the touch picture) are used by position below,
  // and 3 to 5 go into favicon.ico.
  const std::vector<int32_t> sizes = {512, 192, kTouchPicture, 48, 32, 16};
  const EntryCanvases canvases(sources, sizes, fit);
  std::vector<std::optional<Bitmap>> rendered = canvases.RenderAll(sizes);
  // A size that a vector document failed to draw fails the whole set. The index 0 is never read,
  // since WriteFaviconSet reports every SourceDamaged alike.
  if (std::any_of(rendered.begin(), rendered.end(),
                  [](const std::optional<Bitmap>& bitmap) { return !bitmap; })) {
    throw SourceDamaged{0};
  }
  std::vector<SetFile> files;
  std::vector<IconBlock> blocks;
  for (std::size_t i = 3; i < sizes.size(); ++i) {  // 48, 32 and 16: favicon.ico
    const Bitmap& canvas = *rendered[i];
    blocks.push_back(
        MakeBitmapBlock(EncodeIconImage(canvas.data(), canvas.width(), canvas.stride(), 32), 32));
  }
  std::vector<uint8_t> ico;
  // The .ico bytes are gathered in memory by appending each piece that WriteIconBlocks hands over.
  WriteIconBlocks(blocks,
                  [&ico](std::span<const uint8_t> bytes) { ico.insert(ico.end(), bytes.begin(), bytes.end()); });
  files.push_back({"favicon.ico", std::move(ico)});
  files.push_back({"apple-touch-icon.png", Png(AppleTouch(*rendered[2], background))});
  files.push_back({"icon-192.png", Png(*rendered[1])});
  files.push_back({"icon-512.png", Png(*rendered[0])});
  if (svg) {
    // The master's bytes as read, not redrawn.
    files.push_back({"icon.svg", *svg});
  }
  const std::string manifest = Manifest(svg.has_value());
  files.push_back({"site.webmanifest", std::vector<uint8_t>(manifest.begin(), manifest.end())});
  return files;
}

}  // namespace

std::optional<std::string> WriteFaviconSet(const std::string& folder, const std::string& masterPath,
                                           uint32_t background, FitMode fit) {
  if (!PathExists(masterPath)) {
    ShowMessage("File does not exist.", MessageIcon::kError);
    return std::nullopt;
  }
  // A path that exists but is a regular file is refused too.
  if (!PathExists(folder) || IsRegularFile(folder)) {
    ShowMessage("The output folder does not exist.", MessageIcon::kError);
    return std::nullopt;
  }
  const ImagingSession imaging;
  // With false, an .ico master is decoded as any other picture rather than offering its entries.
  std::optional<std::vector<IconSource>> sources = LoadIconSources(masterPath, false);
  if (!sources) {
    return std::nullopt;
  }
  std::optional<std::vector<uint8_t>> svg;
  // icon.svg is written only when the first source is a vector and the master's extension is .svg.
  if (sources->front().vector && IsSvgPath(masterPath)) {
    svg = ReadWhole(masterPath);
    if (!svg) {
      ShowMessage("Unsupported or damaged image file.", MessageIcon::kError);
      return std::nullopt;
    }
  }
  std::vector<SetFile> files;
  try {
    files = BuildSet(*sources, background, fit, svg);
  } catch (const SourceDamaged&) {
    ShowMessage("Unsupported or damaged image file.", MessageIcon::kError);
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    ShowMessage("Not enough memory to create the icon.", MessageIcon::kError);
    return std::nullopt;
  }

  // Every file is opened before any is committed, so a folder that refuses
  // one of them leaves the set as it was.
  const std::string prefix =
      folder.back() == '/' || folder.back() == '\\' ? folder : folder + "/";
  std::vector<std::unique_ptr<OutputFile>> outputs;
  for (const SetFile& file : files) {
    const std::string path = prefix + file.name;
    std::unique_ptr<OutputFile> output;
    // The master's own path is never created, so the set cannot overwrite its source. That case
    // fails just as a refused file does.
    if (!IsSameFile(masterPath, path)) {
      output = OutputFile::Create(path);
    }
    if (!output) {
      const ScopedMessageSubject subject(path);
      ShowMessage("Failed to create output icon file.", MessageIcon::kError);
      return std::nullopt;
    }
    output->Write(file.bytes);
    outputs.push_back(std::move(output));
  }
  // Reached only after every file was created and written. Returning earlier drops the outputs
  // uncommitted.
  for (const std::unique_ptr<OutputFile>& output : outputs) {
    output->Commit();
  }
  return LinkLines(svg.has_value());
}

}  // namespace zelmor
