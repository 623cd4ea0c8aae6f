// SPDX-License-Identifier: GPL-3.0-or-later
#include "generate/generate_icon.h"

#include <algorithm>
#include <functional>
#include <future>
#include <new>
#include <optional>
#include <span>

#include "decode/picture_file.h"
#include "encoding/icns_format.h"
#include "encoding/ico_format.h"
#include "encoding/icon_image.h"
#include "encoding/png_stream.h"
#include "generate/cursor_hotspot.h"
#include "generate/entry_canvases.h"
#include "generate/icon_sources.h"
#include "lines/line_random_turn.h"
#include "platform/files.h"
#include "platform/messages.h"

namespace zelmor {
namespace {

bool IsSupportedDepth(int32_t bits) {
  return bits == 4 || bits == 8 || bits == 24 || bits == 32;
}

// A vector document that loaded but does not draw at some size.
struct RenderFailed {};

IconBlock QuickPngBlock(const Bitmap& canvas) {
  return MakePngBlock(canvas.width(), canvas.height(),
                      EncodePngStream(canvas.data(), canvas.width(), canvas.height(),
                                      canvas.stride(), PngEffort::kQuick));
}

// One PNG per size of a macOS family, largest first. The largest costs about
// as much as all the others, so it is encoded on a thread of its own
// meanwhile; the bytes are the same as encoded one by one.
std::vector<IconBlock> EncodeIcnsSizes(const std::vector<std::optional<Bitmap>>& canvases,
                                       const std::vector<int32_t>& sizes) {
  std::vector<IconBlock> blocks(sizes.size());
  if (sizes.empty()) {
    return blocks;
  }
  std::future<IconBlock> largest =
      std::async(std::launch::async, [&canvases] { return QuickPngBlock(*canvases[0]); });
  try {
    for (std::size_t i = 1; i < sizes.size(); ++i) {
      blocks[i] = QuickPngBlock(*canvases[i]);
    }
  } catch (...) {
    largest.wait();
    throw;
  }
  blocks[0] = largest.get();
  return blocks;
}

// Renders every size once and encodes it at every depth. Only sizes that can
// be rendered at all are kept, so the directory never announces an image the
// file does not hold.
std::vector<IconBlock> EncodeAllSizes(const EntryCanvases& canvases,
                                      const std::vector<int32_t>& sizes,
                                      const LineOverlaySettings& lines,
                                      const IconOutputSettings& output) {
  std::vector<IconBlock> blocks;
  blocks.reserve(sizes.size() * output.depths.size());
  // Held from the first line drawn to the end, so a batch's jobs take the
  // generator's numbers in input order.
  std::optional<LineRandomTurn> turn;
  std::vector<std::optional<Bitmap>> rendered = canvases.RenderAll(sizes);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const int32_t size = sizes[i];
    std::optional<Bitmap>& canvas = rendered[i];
    if (!canvas) {
      throw RenderFailed{};
    }
    if (lines.enabled) {
      if (!turn) {
        turn.emplace();
      }
      const std::unique_ptr<LineSurface> surface =
          OpenLineSurface(*canvas, PixelOffset::kHighQuality);
      DrawRandomLines(*surface, size, size, lines.minCount, lines.maxCount, lines.color);
    }
    if (output.kind == IconFileKind::kIcns) {
      continue;  // encoded below, once every size has its lines
    }
    for (const int32_t bits : output.depths) {
      if (bits == 32 && output.pngMinSize > 0 && size >= output.pngMinSize) {
        blocks.push_back(MakePngBlock(
            size, size, EncodePngStream(canvas->data(), size, size, canvas->stride())));
      } else {
        blocks.push_back(
            MakeBitmapBlock(EncodeIconImage(canvas->data(), size, canvas->stride(), bits, output.palette), bits));
      }
    }
  }
  if (output.kind == IconFileKind::kIcns) {
    blocks = EncodeIcnsSizes(rendered, sizes);
  }
  return blocks;
}

bool IsIcnsSize(int32_t size) {
  const std::span<const int32_t> sizes = IcnsSizes();
  return std::find(sizes.begin(), sizes.end(), size) != sizes.end();
}

// The .icns elements of one PNG per size: each size under every element kind
// that holds it, smallest size first.
std::vector<uint8_t> BuildIcnsFromBlocks(std::vector<IconBlock>& blocks,
                                         const std::vector<int32_t>& sizes) {
  std::vector<std::size_t> order(sizes.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  std::sort(order.begin(), order.end(),
            [&sizes](std::size_t a, std::size_t b) { return sizes[a] < sizes[b]; });
  std::vector<IcnsElement> elements;
  for (const std::size_t i : order) {
    for (std::string& type : IcnsTypesForSize(sizes[i])) {
      elements.push_back({std::move(type), blocks[i].bytes});
    }
  }
  blocks.clear();
  return BuildIcnsFile(elements);
}

// The picture the hotspot is given in: the first input's first source.
std::pair<double, double> MasterSize(const IconSource& master) {
  if (master.vector) {
    return {master.vector->width(), master.vector->height()};
  }
  return {static_cast<double>(master.raster->width()),
          static_cast<double>(master.raster->height())};
}

// A cursor entry carries its hotspot where an icon's has planes and bit count.
void PlaceHotspots(std::vector<IconBlock>& blocks, const std::vector<int32_t>& sizes,
                   const IconOutputSettings& output, const IconSource& master) {
  const auto [width, height] = MasterSize(master);
  const std::size_t depths = output.depths.size();
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const auto [x, y] =
        ScaleHotspot(output.hotspotX, output.hotspotY, width, height, sizes[i / depths], output.fit);
    blocks[i].entry.wPlanes = static_cast<uint16_t>(x);
    blocks[i].entry.wBitCount = static_cast<uint16_t>(y);
  }
}

// Warns once when a raster picture has to be drawn larger than it is for
// some size, naming the largest such size.
void WarnOfSmallMaster(const std::vector<IconSource>& sources, const std::vector<int32_t>& sizes,
                       const std::vector<std::string>& inputPaths,
                       const std::vector<std::size_t>& inputOf) {
  std::vector<SourceShape> shapes;
  for (const IconSource& source : sources) {
    shapes.push_back(ShapeOf(source));
  }
  std::optional<std::pair<int32_t, std::size_t>> worst;
  for (const int32_t size : sizes) {
    const std::size_t picked = PickSource(shapes, size);
    const SourceShape& shape = shapes[picked];
    if (!shape.vector && (shape.width < size || shape.height < size) &&
        (!worst || size > worst->first)) {
      worst = std::pair(size, picked);
    }
  }
  if (worst) {
    const SourceShape& shape = shapes[worst->second];
    const ScopedMessageSubject subject(inputPaths[inputOf[worst->second]]);
    ShowMessage("The picture is " + std::to_string(shape.width) + "x" +
                    std::to_string(shape.height) + ", smaller than the " +
                    std::to_string(worst->first) + " px image; it is drawn enlarged.",
                MessageIcon::kWarning);
  }
}

// Both entry points: `icoEntries` says whether an .ico input offers its
// entries or is decoded as any other picture.
bool Generate(std::vector<std::string> inputPaths, std::string outputPath,
              LineOverlaySettings lines, std::vector<int32_t> sizes, IconOutputSettings output,
              bool icoEntries) {
  for (const std::string& input : inputPaths) {
    if (!PathExists(input)) {
      const ScopedMessageSubject subject(input);
      ShowMessage("File does not exist.", MessageIcon::kError);
      return false;
    }
  }
  // An edge length below 1 cannot be drawn; such a size is dropped here rather
  // than announced in the directory without an image behind it.
  std::erase_if(sizes, [](int32_t size) { return size < 1; });
  if (sizes.empty() || inputPaths.empty()) {
    ShowMessage("Please select at least one icon size.", MessageIcon::kWarning);
    return false;
  }
  if (output.depths.empty() ||
      !std::all_of(output.depths.begin(), output.depths.end(), IsSupportedDepth)) {
    ShowMessage("Only 4-bit, 8-bit, 24-bit and 32-bit icons are supported.", MessageIcon::kError);
    return false;
  }
  std::sort(output.depths.begin(), output.depths.end(), std::greater<>());
  output.depths.erase(std::unique(output.depths.begin(), output.depths.end()), output.depths.end());
  if (output.kind == IconFileKind::kIcns) {
    if (output.depths != std::vector<int32_t>{32} || output.pngMinSize != 0) {
      ShowMessage("An .icns file holds only 32-bit PNG images.", MessageIcon::kError);
      return false;
    }
    if (!std::all_of(sizes.begin(), sizes.end(), IsIcnsSize)) {
      ShowMessage("An .icns file holds only 16, 32, 64, 128, 256, 512 and 1024 px images.",
                  MessageIcon::kError);
      return false;
    }
    // One element set per size, however often it was asked for.
    std::sort(sizes.begin(), sizes.end(), std::greater<>());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  }
  if (lines.enabled) {
    std::tie(lines.minCount, lines.maxCount) = NormalizeLineRange(lines.minCount, lines.maxCount);
  }

  const ImagingSession imaging;
  std::vector<IconSource> sources;
  std::vector<std::size_t> inputOf;  // the input each source came from
  for (std::size_t i = 0; i < inputPaths.size(); ++i) {
    const ScopedMessageSubject subject(inputPaths[i]);
    std::optional<std::vector<IconSource>> loaded = LoadIconSources(inputPaths[i], icoEntries);
    if (!loaded) {
      return false;
    }
    std::move(loaded->begin(), loaded->end(), std::back_inserter(sources));
    inputOf.resize(sources.size(), i);
  }

  if (output.kind == IconFileKind::kIcns) {
    WarnOfSmallMaster(sources, sizes, inputPaths, inputOf);
  }

  // A source whose data proves damaged is reported with its input's name.
  const auto reportDamaged = [&](const SourceDamaged& damaged) {
    const ScopedMessageSubject subject(inputPaths[inputOf[damaged.source]]);
    ShowMessage("Unsupported or damaged image file.", MessageIcon::kError);
    return false;
  };
  const auto reportTooComplex = [&](const SourceTooComplex& tooComplex) {
    const ScopedMessageSubject subject(inputPaths[inputOf[tooComplex.source]]);
    ShowMessage(kDrawingTooComplexMessage, MessageIcon::kError);
    return false;
  };
  // Pictures are decoded as far as the sizes need before the output exists,
  // so a damaged one fails the run as early as a missing one.
  std::optional<EntryCanvases> canvases;
  try {
    canvases.emplace(sources, sizes, output.fit);
  } catch (const SourceDamaged& damaged) {
    return reportDamaged(damaged);
  } catch (const std::bad_alloc&) {
    ShowMessage("Not enough memory to create the icon.", MessageIcon::kError);
    return false;
  }

  // Writing over an input would destroy the only copy of it.
  std::unique_ptr<OutputFile> file;
  if (std::none_of(inputPaths.begin(), inputPaths.end(),
                   [&](const std::string& input) { return IsSameFile(input, outputPath); })) {
    file = OutputFile::Create(outputPath);
  }
  if (!file) {
    ShowMessage("Failed to create output icon file.", MessageIcon::kError);
    return false;
  }

  std::vector<IconBlock> blocks;
  try {
    blocks = EncodeAllSizes(*canvases, sizes, lines, output);
  } catch (const SourceDamaged& damaged) {
    return reportDamaged(damaged);
  } catch (const SourceTooComplex& tooComplex) {
    return reportTooComplex(tooComplex);
  } catch (const std::bad_alloc&) {
    // The uncommitted output goes away with `file`; nothing is left on disk.
    ShowMessage("Not enough memory to create the icon.", MessageIcon::kError);
    return false;
  } catch (const RenderFailed&) {
    ShowMessage("Unsupported or damaged image file.", MessageIcon::kError);
    return false;
  }
  canvases.reset();

  if (output.kind == IconFileKind::kIcns) {
    sources.clear();
    file->Write(BuildIcnsFromBlocks(blocks, sizes));
    file->Commit();
    return true;
  }
  uint16_t type = 1;
  if (output.kind == IconFileKind::kCur) {
    PlaceHotspots(blocks, sizes, output, sources.front());
    type = kCursorType;
  }
  sources.clear();

  WriteIconBlocks(
      blocks, [&file](std::span<const uint8_t> bytes) { file->Write(bytes.data(), bytes.size()); },
      type);
  file->Commit();
  return true;
}

}  // namespace

bool GenerateIconFile(std::string inputPath, std::string outputPath, LineOverlaySettings lines,
                      std::vector<int32_t> sizes, int32_t bitDepth) {
  IconOutputSettings output;
  output.depths = {bitDepth};
  return Generate({std::move(inputPath)}, std::move(outputPath), lines, std::move(sizes),
                  std::move(output), false);
}

bool GenerateIconFile(std::vector<std::string> inputPaths, std::string outputPath,
                      LineOverlaySettings lines, std::vector<int32_t> sizes,
                      IconOutputSettings output) {
  return Generate(std::move(inputPaths), std::move(outputPath), lines, std::move(sizes),
                  std::move(output), true);
}

}  // namespace zelmor
