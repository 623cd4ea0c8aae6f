// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed corpora of the fuzz targets: valid inputs of every form the
// targets take, so that fuzzing starts deep inside the decoders instead of at
// their first check. Usage: make_seed_corpus <folder>; one subfolder per target.
#include <lcms2.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "encoding/icns_format.h"
#include "encoding/ico_format.h"
#include "encoding/icon_image.h"
#include "encoding/palette.h"
#include "encoding/png_stream.h"
#include "tests/support/bmp_file.h"
#include "tests/support/ico_builder.h"
#include "tests/support/library_picture_writer.h"
#include "tests/support/pe_builder.h"
#include "tests/support/picture_chunks.h"
#include "tests/support/picture_writer.h"
#include "tests/support/raw_png.h"
#include "tests/support/hostile_svgs.h"
#include "tests/support/svg_documents.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tga_file.h"

namespace {

using zelmor::Bitmap;
using zelmor::testing::BitmapEntryBuilder;
using zelmor::testing::IcoBuilder;
using zelmor::testing::MakeBitmap;
namespace fs = std::filesystem;

// Colours that change along both axes, with every kind of alpha: opaque,
// clear, and both sides of the mask's threshold.
Bitmap Gradient(int32_t width, int32_t height) {
  // Each pixel is packed as alpha in the top byte, then red, green and blue. Red runs from 0 in
  // the first column to 255 in the last: for width 4 and x = 3, 255 * 3 / 3 = 255. The std::max
  // keeps a width or height of 1 from dividing by zero, and then leaves the channel at 0.
  return MakeBitmap(width, height, [width, height](int32_t x, int32_t y) {
    // The alpha index (x + 2 * y) % 5 moves two places from one row to the next, so every row and
    // every column passes through all five alphas. For example, pixel (1, 0) gets 0 and pixel (1,
    // 1) gets 200.
    const uint32_t alphas[] = {255, 0, 127, 128, 200};
    const uint32_t red = static_cast<uint32_t>(255 * x / std::max(1, width - 1));
    const uint32_t green = static_cast<uint32_t>(255 * y / std::max(1, height - 1));
    // Blue mixes both coordinates and is masked to one byte, so neighbouring pixels differ even
    // where the two gradients change slowly.
    const uint32_t blue = static_cast<uint32_t>((x * 37 + y * 91) & 0xFF);
    return alphas[(x + 2 * y) % 5] << 24 | red << 16 | green << 8 | blue;
  });
}

// Opaque or clear only, in few colours: what GIF can hold.
Bitmap TwoTone(int32_t width, int32_t height) {
  // Pixels where (x + y) % 3 == 0 are 0, which is fully clear with zero colour bytes. The others
  // are fully opaque and alternate between two colours by column parity, so the picture holds only
  // three distinct values.
  return MakeBitmap(width, height, [](int32_t x, int32_t y) -> uint32_t {
    return (x + y) % 3 == 0 ? 0 : (x % 2 ? 0xFF2060C0 : 0xFFF0E010);
  });
}

// Encodes the picture and serialises it at the same bit depth. The result is the bytes of one
// image block as an icon file stores it.
std::vector<uint8_t> EncodeAt(const Bitmap& picture, int bits) {
  const zelmor::IconImageData image =
      zelmor::EncodeIconImage(picture.data(), picture.width(), picture.stride(), bits);
  return zelmor::SerializeIconImage(image, bits);
}

// A bitmap block at a depth the encoder does not write, with a palette when
// there is one and a few transparent pixels.
std::vector<uint8_t> HandBuiltBlock(int32_t side, uint16_t bits) {
  // The palette has all 2^bits entries. The entry values are cast to a byte, so at 8 bits i * 7
  // wraps around, and the fourth byte of each entry stays 0.
  BitmapEntryBuilder block(side, side, bits);
  if (bits <= 8) {
    std::vector<zelmor::RGBQUAD> palette;
    for (uint32_t i = 0; i < (1u << bits); ++i) {
      palette.push_back({static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i),
                         static_cast<uint8_t>(i * 3), 0});
    }
    block.Palette(palette);
  }
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      // The mask keeps each pixel value inside the depth. At 1 bit only the low bit of x * 131 + y
      // * 17 survives. At 16 bits, where there is no palette, the value is a raw 16-bit pixel.
      block.Pixel(x, y, static_cast<uint32_t>(x * 131 + y * 17) & ((1u << bits) - 1));
      // Pixels where (x * y) % 5 == 1 are marked transparent, such as (1, 1), (2, 3) and (3, 2).
      // Row 0 and column 0 stay opaque.
      block.Transparent(x, y, (x * y) % 5 == 1);
    }
  }
  return block.Build();
}

// Writes each seed as a file named under one folder and counts how many it writes. The constructor
// creates the folder and any missing parents, so Add can write at once.
class CorpusWriter {
 public:
  explicit CorpusWriter(fs::path folder) : folder_(std::move(folder)) {
    fs::create_directories(folder_);
  }
  void Add(const std::string& name, const std::vector<uint8_t>& bytes) {
    zelmor::testing::WriteBytes((folder_ / name).string(), bytes);
    // The count goes up on every call to Add, not once per distinct name.
    ++count_;
  }
  int count() const { return count_; }

 private:
  fs::path folder_;
  int count_ = 0;
};

// Image blocks of every form: the encoder's four depths, hand-built blocks at
// the depths only other programs write, odd layouts and PNG streams.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Blocks() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> blocks;
  // Four sides times the encoder's four depths gives 16 blocks, named like "enc24-33". Sides 1 and
  // 33 test the edges of row padding and of a single pixel.
  for (const int32_t side : {1, 5, 16, 33}) {
    for (const int bits : {4, 8, 24, 32}) {
      blocks.emplace_back("enc" + std::to_string(bits) + "-" + std::to_string(side),
                          EncodeAt(Gradient(side, side), bits));
    }
  }
  // Each hand-built block is 9 pixels square, an odd width, so every depth needs row padding.
  for (const uint16_t bits : {1, 2, 4, 8, 16}) {
    blocks.emplace_back("dib" + std::to_string(bits), HandBuiltBlock(9, bits));
  }
  // The header declares 16 palette entries, but pixel (1, 1) uses index 200, past the declared
  // palette.
  blocks.emplace_back("dib8-short-palette",
                      BitmapEntryBuilder(6, 6, 8).ClrUsed(16).Pixel(1, 1, 200).Build());
  blocks.emplace_back("dib32-tall", BitmapEntryBuilder(8, 12, 32).Build());
  blocks.emplace_back("dib32-wide", BitmapEntryBuilder(12, 4, 32).Build());
  blocks.emplace_back("dib24-header124", BitmapEntryBuilder(4, 4, 24).HeaderSize(124).Build());
  // Drops the last 40 bytes of a 16 x 16 24-bit block. Its trailing 1-bit mask takes 16 rows of 4
  // padded bytes, 64 bytes in all, so the cut leaves only part of the mask.
  std::vector<uint8_t> cut = EncodeAt(Gradient(16, 16), 24);
  cut.resize(cut.size() - 40);
  blocks.emplace_back("dib24-cut-mask", cut);
  blocks.emplace_back("png-gradient", zelmor::testing::EncodePng(Gradient(12, 7)));
  blocks.emplace_back("png-1x1", zelmor::testing::EncodePng(Gradient(1, 1)));
  blocks.emplace_back("png-two-tone", zelmor::testing::EncodePng(TwoTone(20, 20)));
  return blocks;
}

// The entry decoder takes one image block with no icon directory around it, so each block is
// written exactly as Blocks makes it.
int WriteDecodeEntrySeeds(const fs::path& folder) {
  CorpusWriter out(folder);
  for (const auto& [name, block] : Blocks()) {
    out.Add(name, block);
  }
  return out.count();
}

// First wraps each block in its own one-entry icon file. Then it writes encoder-built files that
// hold three sizes each, at each of the four depths.
int WriteIcoSeeds(const fs::path& folder) {
  CorpusWriter out(folder);
  for (const auto& [name, block] : Blocks()) {
    out.Add("one-" + name, IcoBuilder().Add(block).Build());
  }
  for (const int bits : {4, 8, 24, 32}) {
    std::vector<zelmor::IconImageData> images;
    for (const int32_t side : {48, 16, 3}) {
      const Bitmap picture = Gradient(side, side);
      images.push_back(zelmor::EncodeIconImage(picture.data(), side, picture.stride(), bits));
    }
    out.Add("encoder-" + std::to_string(bits), zelmor::BuildIconFile(images, bits));
  }
  // Mixed forms, a damaged middle entry and entries that share their bytes.
  const std::vector<uint8_t> png = zelmor::testing::EncodePng(Gradient(10, 10));
  const std::vector<uint8_t> dib = HandBuiltBlock(7, 4);
  out.Add("mixed", IcoBuilder().Add(png).Add(dib).Add(EncodeAt(TwoTone(17, 17), 32)).Build());
  // The middle entry declares 0xFFFFFFF0 bytes, far more than the whole file holds. The entries
  // before and after it are intact.
  out.Add("damaged-middle",
          IcoBuilder().Add(dib).Add({.data = dib, .bytesInRes = 0xFFFFFFF0u}).Add(png).Build());
  // The second entry has no bytes of its own. It points at offset 6 + 2 * 16 = 38, which is past
  // the 6-byte header and the two 16-byte directory entries, where the first entry's bytes begin.
  // So both entries name the same range.
  out.Add("shared", IcoBuilder()
                        .Add(dib)
                        .Add({.data = {},
                              .bytesInRes = static_cast<uint32_t>(dib.size()),
                              .imageOffset = 6 + 2 * 16})
                        .Build());
  // Sets the file type field to 2 in place of the icon value, while keeping an icon's block.
  out.Add("cursor-type", IcoBuilder().Type(2).Add(dib).Build());
  return out.count();
}

// The overlay engine's icons, and icons with each fault the inspector names.
int WriteInspectSeeds(const fs::path& folder) {
  // Starts from the full set of icon seeds in the same folder. A second writer adds the faulty
  // icons, and the two counts are summed because each writer counts only its own files.
  int count = WriteIcoSeeds(folder);
  CorpusWriter out(folder);
  const std::vector<uint8_t> dib = HandBuiltBlock(16, 8);
  const std::vector<uint8_t> png = zelmor::testing::EncodePng(Gradient(16, 16));
  // Sets nonzero values in both the file header's reserved field and the entry's reserved field.
  out.Add("reserved", IcoBuilder().Reserved(1).Add({.data = dib, .reserved = 2}).Build());
  // The directory claims a width of 32, height 0, 16 colours, zero planes and 4 bits. None of
  // these match the 16 x 16 8-bit block it points at.
  out.Add(
      "directory-disagrees",
      IcoBuilder()
          .Add(
              {.data = dib, .width = 32, .height = 0, .colorCount = 16, .planes = 0, .bitCount = 4})
          .Build());
  out.Add("ascending-duplicates", IcoBuilder().Add(png).Add(dib).Add(dib).Add(png).Build());
  // The first entry holds 5 zero bytes but declares a length of 0, so those bytes belong to no
  // entry. Nine 0xAB bytes then follow the last entry.
  out.Add("gap-and-tail", IcoBuilder()
                              .Add({.data = std::vector<uint8_t>(5, 0), .bytesInRes = 0})
                              .Add(dib)
                              .Tail(std::vector<uint8_t>(9, 0xAB))
                              .Build());
  // The first entry declares 40 bytes more than its block has, so the range it claims runs into
  // the PNG entry that follows it.
  out.Add("overlap", IcoBuilder()
                         .Add({.data = dib, .bytesInRes = static_cast<uint32_t>(dib.size() + 40)})
                         .Add(png)
                         .Build());
  return count + out.count();
}

// Each seed is a two-byte prefix followed by a complete file. The files are written through one
// scratch path per format, which is overwritten for each picture.
int WritePictureSeeds(const fs::path& folder, const fs::path& scratch) {
  CorpusWriter out(folder);
  const std::vector<std::pair<std::string, Bitmap>> pictures = [] {
    std::vector<std::pair<std::string, Bitmap>> list;
    list.emplace_back("gradient", Gradient(13, 7));
    list.emplace_back("two-tone", TwoTone(6, 21));
    list.emplace_back("dot", TwoTone(1, 1));
    return list;
  }();
  // The first two bytes choose depth, lines and sizes; vary them across seeds.
  uint8_t run = 0;
  // Formats that WritePicture cannot produce on this build are skipped. The number of picture
  // seeds therefore depends on which writers are available.
  for (const std::string format :
       {"png", "jpg", "bmp", "gif", "webp", "tiff", "tga", "ico", "ppm", "pgm", "pbm", "xpm", "xbm",
        "wbmp", "cur", "icns", "heic", "avif", "jxl"}) {
    for (const auto& [name, picture] : pictures) {
      const std::string path = (scratch / ("picture." + format)).string();
      if (!zelmor::testing::WritePicture(picture, path, format)) {
        continue;
      }
      // The first byte cycles 0 to 7. The second is 0x11 shifted by run % 4, giving 0x11, 0x22,
      // 0x44 and 0x88 in turn. run advances only when a file was written.
      std::vector<uint8_t> bytes = {run, static_cast<uint8_t>(0x11u << (run % 4))};
      const std::vector<uint8_t> file = zelmor::testing::ReadBytes(path);
      bytes.insert(bytes.end(), file.begin(), file.end());
      out.Add(format + "-" + name, bytes);
      run = static_cast<uint8_t>((run + 1) % 8);
    }
  }
  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
      "<rect x='2' y='1' width='12' height='7' fill='#3080c0' fill-opacity='0.6'/></svg>";
  // The SVG seed gets its own fixed prefix bytes in front of the markup.
  std::vector<uint8_t> bytes = {3, 0x30};
  bytes.insert(bytes.end(), svg.begin(), svg.end());
  out.Add("svg", bytes);
  return out.count();
}

// Each seed is a side byte, a shape byte and then raw pixel rows. The gradient is side + 1 wide
// and 1 + side % 5 tall, so side 71 gives 72 x 2 and side 0 gives 1 x 1. Shapes are spread as 0,
// 5, up to 35.
int WriteRoundTripSeeds(const fs::path& folder) {
  CorpusWriter out(folder);
  for (const uint8_t side : {0, 15, 32, 47, 71}) {
    for (uint8_t shape = 0; shape < 8; ++shape) {
      std::vector<uint8_t> bytes = {side, static_cast<uint8_t>(shape * 5)};
      const Bitmap picture = Gradient(side + 1, 1 + side % 5);
      // Copies stride times height bytes, which is every row including any padding past the last
      // pixel. The product is taken as ptrdiff_t before being added to the pointer.
      bytes.insert(
          bytes.end(), picture.data(),
          picture.data() + static_cast<std::ptrdiff_t>(picture.stride()) * picture.height());
      out.Add("side" + std::to_string(side + 1) + "-shape" + std::to_string(shape), bytes);
    }
  }
  return out.count();
}

// Documents of every feature icon themes use, and the edges of the markup
// reading: entities, references and their cycles, a viewBox without a size.
// The first byte picks the canvas side.
int WriteVectorSeeds(const fs::path& folder) {
  CorpusWriter out(folder);
  using zelmor::testing::SvgDocument;
  std::vector<std::pair<std::string, std::string>> documents;
  for (const zelmor::testing::NamedSvg& svg : zelmor::testing::IconLikeSvgs()) {
    documents.emplace_back(svg.name, svg.markup);
  }
  // The entity expands inside the style attribute into a gradient reference, so the gradient is
  // reached only through entity expansion.
  documents.emplace_back(
      "entities", "<!DOCTYPE svg [<!ENTITY s 'fill:url(#g);'>]>" +
                      SvgDocument("viewBox='0 0 20 10'",
                                  "<linearGradient id='g'><stop offset='0' stop-color='red'/>"
                                  "<stop offset='1' stop-color='blue' stop-opacity='.4'/>"
                                  "</linearGradient><rect width='20' height='10' style='&s;'/>"));
  // Group a uses b, and b uses a again, shifted down 8. This forms a reference cycle that the
  // renderer has to cut.
  documents.emplace_back("use-cycle",
                         SvgDocument("width='8' height='16'",
                                     "<g id='a'><circle r='3' cx='4' cy='4'/><use href='#b'/></g>"
                                     "<g id='b'><use href='#a' y='8'/></g>"));
  documents.emplace_back(
      "pattern-marker", SvgDocument("width='12mm' height='12mm' viewBox='0 0 12 12'",
                                    "<pattern id='p' width='3' height='3' "
                                    "patternUnits='userSpaceOnUse'><rect width='1.5' height='1.5'/>"
                                    "</pattern><marker id='m' markerWidth='3' markerHeight='3'>"
                                    "<path d='M0 0L3 1.5L0 3z'/></marker><path d='M1 1L11 11' "
                                    "stroke='url(#p)' stroke-width='2' marker-end='url(#m)'/>"));
  // Documents the markup budget refuses: text drawn a thousand times over,
  // and pictures whose headers declare 30000 x 30000 pixels. (Documents that
  // pass the budget and still draw for minutes are bounded only by the
  // drawing helper, which this target does not go through: they are rows of
  // the bad-input tests instead.)
  std::string text = "<text id='t' font-size='2'>";
  // The text is 100 repeats of a 10-character phrase. With 10 uses of t in a, 10 uses of a in b,
  // and 10 uses of b at the top, it is drawn 10 x 10 x 10 = 1000 times.
  for (int i = 0; i < 100; ++i) text += "lorem ips ";
  text += "</text><g id='a'>";
  for (int i = 0; i < 10; ++i) text += "<use href='#t' y='" + std::to_string(i) + "'/>";
  text += "</g><g id='b'>";
  for (int i = 0; i < 10; ++i) text += "<use href='#a' x='" + std::to_string(i) + "'/>";
  text += "</g>";
  for (int i = 0; i < 10; ++i) text += "<use href='#b' x='" + std::to_string(i * 3) + "'/>";
  documents.emplace_back("text-flood", SvgDocument("width='32' height='32'", text));
  // Each embedded picture declares 30000 x 30000 pixels, in the three formats named here.
  for (const char* format : {"png", "jpeg", "gif"}) {
    documents.emplace_back(std::string("embedded-huge-") + format,
                           zelmor::testing::EmbeddedPictureSvg(format, 30000, 30000));
  }
  documents.emplace_back("embedded-small-png", zelmor::testing::EmbeddedPictureSvg("png", 3, 2));
  // The side byte starts at 7 and grows by 13 per document, wrapping at 256. The vector target
  // reads it as 1 + byte % 64, so the first two canvases are 8 and 21 pixels.
  uint8_t side = 7;
  for (const auto& [name, markup] : documents) {
    std::vector<uint8_t> bytes = {side};
    bytes.insert(bytes.end(), markup.begin(), markup.end());
    out.Add(name, bytes);
    side = static_cast<uint8_t>(side + 13);
  }
  return out.count();
}

// BMPs of every header kind and depth, bit fields, run-length codes.
int WriteBmpSeeds(const fs::path& folder) {
  using zelmor::testing::BmpSpec;
  CorpusWriter out(folder);
  // Eight header sizes times seven depths gives 56 seeds, named like "h40-24".
  for (const uint32_t header : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
    for (const uint16_t bits : {1, 2, 4, 8, 16, 24, 32}) {
      BmpSpec spec;
      spec.headerBytes = header;
      spec.width = 5;
      // Only header sizes 12 and 108 are divisible by 3. Those two get height -3, a top-down
      // layout, and all others get height 3, bottom-up.
      spec.height = header % 3 == 0 ? -3 : 3;
      spec.bitCount = bits;
      if (bits <= 8) {
        // Depths up to 8 get a full palette of 2^bits entries, whose values step by 0x010305 per
        // index.
        for (uint32_t i = 0; i < (1u << bits); ++i) {
          spec.palette.push_back(i * 0x010305u);
        }
      }
      // Each row is padded to a multiple of 32 bits. For 24 bits, (5 * 24 + 31) / 32 * 4 = 16
      // bytes per row, or 48 bytes for three rows. For 1 bit a row takes 4 bytes.
      spec.pixels.assign(3 * ((5 * bits + 31) / 32 * 4), 0x5A);
      out.Add("h" + std::to_string(header) + "-" + std::to_string(bits),
              zelmor::testing::BuildBmp(spec));
    }
  }
  BmpSpec fields;
  fields.headerBytes = 124;
  fields.width = 3;
  fields.bitCount = 32;
  fields.compression = 3;
  // The masks give 10 bits each to the three colour channels and the top 2 bits to alpha. The 12
  // pixel bytes are three 32-bit pixels.
  fields.masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000};
  fields.colourSpace = 0x4D424544;
  fields.profile = {'a', 'c', 's', 'p'};
  fields.pixels.assign(12, 0x77);
  out.Add("bitfields-v5", zelmor::testing::BuildBmp(fields));
  const struct {
    const char* name;
    uint16_t bits;
    uint32_t compression;
    std::vector<uint8_t> codes;
  } runs[] = {{"rle8", 8, 1, {3, 1, 0, 3, 1, 2, 3, 0, 0, 2, 1, 1, 0, 0, 2, 2, 0, 1}},
              {"rle4", 4, 2, {5, 0x12, 0, 0, 0, 3, 0x30, 0x10, 0, 1}},
              {"rle24", 24, 4, {2, 1, 2, 3, 0, 0, 0, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 1}}};
  for (const auto& run : runs) {
    BmpSpec spec;
    spec.width = 6;
    spec.height = 3;
    spec.bitCount = run.bits;
    spec.compression = run.compression;
    if (run.bits <= 8) {
      // Only the palette depths get these four entries. All the run codes above use indexes 0 to
      // 3.
      spec.palette = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
    }
    spec.pixels = run.codes;
    out.Add(run.name, zelmor::testing::BuildBmp(spec));
  }
  return out.count();
}

// TGAs of every type and depth, run-length and not, from each corner.
int WriteTgaSeeds(const fs::path& folder) {
  using zelmor::testing::TgaSpec;
  // Seven type and depth kinds, each with and without run-length coding, gives 14 seeds.
  CorpusWriter out(folder);
  const struct {
    uint8_t type;
    uint8_t bits;
  } kinds[] = {{1, 8}, {2, 15}, {2, 16}, {2, 24}, {2, 32}, {3, 8}, {3, 16}};
  uint8_t corner = 0;
  for (const auto& kind : kinds) {
    for (const bool runLength : {false, true}) {
      TgaSpec spec;
      // Setting bit 3 turns each type into its run-length form, so 1, 2 and 3 become 9, 10 and 11.
      spec.type = static_cast<uint8_t>(kind.type | (runLength ? 8 : 0));
      spec.pixelBits = kind.bits;
      // Bits 4 and 5 of the descriptor choose the origin corner. The counter moves on every seed,
      // so the seeds cycle through all four corners. The 32-bit kinds also declare 8 alpha bits.
      spec.descriptor = static_cast<uint8_t>((corner++ % 4) << 4 | (kind.bits == 32 ? 8 : 0));
      spec.width = 5;
      spec.height = 3;
      spec.id = {'i', 'd'};
      // Colour-mapped seeds get a 9-byte map whose first entry is index 1.
      if (kind.type == 1) {
        spec.hasMap = true;
        spec.mapFirst = 1;
        spec.map = {1, 2, 3, 4, 5, 6, 7, 8, 9};
      }
      // Rounds the depth up to whole bytes, so 15 and 16 bits both take 2 bytes per pixel.
      const std::size_t pixelBytes = (kind.bits + 7u) / 8u;
      std::vector<uint8_t> raw;
      // There are 15 pixels, 5 x 3. Each byte value is i / (2 * pixelBytes) % 3, so pixels come in
      // identical pairs. The run-length coder then has repeats to find, and the last pixel stands
      // alone.
      for (std::size_t i = 0; i < 15 * pixelBytes; ++i) {
        raw.push_back(static_cast<uint8_t>(i / (2 * pixelBytes) % 3));
      }
      spec.pixels = runLength ? zelmor::testing::TgaRunLength(raw, pixelBytes) : raw;
      // Only the run-length seeds get a footer. The name includes spec.type, so the run-length and
      // plain seeds of one kind do not share a name.
      spec.footer = runLength;
      out.Add("t" + std::to_string(spec.type) + "-" + std::to_string(kind.bits),
              zelmor::testing::BuildTga(spec));
    }
  }
  return out.count();
}


// A matrix-and-curve ICC profile, sRGB's primaries with red and green
// exchanged, as lcms2 writes it.
std::vector<uint8_t> SeedProfile() {
  const cmsCIExyY white = {0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries = {{0.30, 0.60, 1.0}, {0.64, 0.33, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  cmsUInt32Number size = 0;
  // The first call, with no buffer, only reports the size. The second call fills a buffer of that
  // size.
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

// Writes the four bytes most significant first, the byte order PNG chunks use.
std::vector<uint8_t> Big32(uint32_t value) {
  return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

// Appends a RIFF chunk to a WebP file and fixes the RIFF length.
std::vector<uint8_t> WithWebpChunk(std::vector<uint8_t> webp, const char* fourcc,
                                   const std::vector<uint8_t>& data) {
  // The chunk size is written in little-endian order, as RIFF requires. An odd-sized payload gets
  // one pad byte, which is not counted in the size.
  webp.insert(webp.end(), fourcc, fourcc + 4);
  for (int i = 0; i < 4; ++i) {
    webp.push_back(static_cast<uint8_t>(data.size() >> (8 * i)));
  }
  webp.insert(webp.end(), data.begin(), data.end());
  if (data.size() % 2 == 1) {
    webp.push_back(0);
  }
  // The RIFF length excludes the 4-byte tag and the 4-byte length field, so it is the file size
  // minus 8, rewritten after every chunk is appended.
  const std::size_t riff = webp.size() - 8;
  for (int i = 0; i < 4; ++i) {
    webp[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
  }
  return webp;
}

int WriteMetadataSeeds(const fs::path& folder, const fs::path& scratch) {
  namespace t = zelmor::testing;
  CorpusWriter out(folder);
  const std::vector<uint8_t> profile = SeedProfile();
  for (const bool bigEndian : {false, true}) {
    out.Add(std::string("exif-") + (bigEndian ? "mm" : "ii"), t::ExifBlock(6, bigEndian));
  }
  const std::vector<uint8_t> png = t::EncodePng(Gradient(5, 4));
  out.Add("png-exif", t::InsertPngChunk(png, "eXIf", t::ExifBlock(8, true)));
  out.Add("png-iccp", t::InsertPngChunk(png, "iCCP", t::IccpChunkData(profile)));
  // gAMA stores gamma times 100000, so 100000 means 1.0. The 45455 below is roughly 1 / 2.2.
  out.Add("png-gama", t::InsertPngChunk(png, "gAMA", Big32(100000)));
  std::vector<uint8_t> chrm;
  // These are cHRM's white point and red, green and blue points, each times 100000. They match the
  // primaries of SeedProfile, with red and green exchanged.
  for (uint32_t value : {31270u, 32900u, 30000u, 60000u, 64000u, 33000u, 15000u, 6000u}) {
    const std::vector<uint8_t> b = Big32(value);
    chrm.insert(chrm.end(), b.begin(), b.end());
  }
  out.Add("png-chrm-gama",
          t::InsertPngChunk(t::InsertPngChunk(png, "cHRM", chrm), "gAMA", Big32(45455)));
  out.Add("png-srgb", t::InsertPngChunk(png, "sRGB", {0}));
  const std::string jpgPath = (scratch / "seed.jpg").string();
  if (t::WritePicture(Gradient(8, 8), jpgPath, "jpg")) {
    const std::vector<uint8_t> jpeg = t::ReadBytes(jpgPath);
    // The APP1 payload begins with the six-byte Exif header, and the EXIF block follows it.
    std::vector<uint8_t> app1 = {'E', 'x', 'i', 'f', 0, 0};
    const std::vector<uint8_t> exif = t::ExifBlock(3, false);
    app1.insert(app1.end(), exif.begin(), exif.end());
    out.Add("jpeg-exif-icc",
            t::InsertJpegIccProfile(t::InsertJpegSegment(jpeg, 0xE1, app1), profile, 2));
  }
  const std::string webpPath = (scratch / "seed.webp").string();
  if (t::WritePicture(Gradient(6, 6), webpPath, "webp")) {
    out.Add("webp-exif-icc",
            WithWebpChunk(WithWebpChunk(t::ReadBytes(webpPath), "EXIF", t::ExifBlock(5, true)),
                          "ICCP", profile));
  }
  const std::string tiffPath = (scratch / "seed.tiff").string();
  if (t::WritePicture(Gradient(6, 6), tiffPath, "tiff")) {
    out.Add("tiff", t::ReadBytes(tiffPath));
  }
  return out.count();
}

// Lossless files of the formats with decoders of their own, turned, with a
// profile, with alpha and without.
int WriteLibraryFormatSeeds(const fs::path& folder, const fs::path& scratch,
                            const std::string& format) {
  namespace t = zelmor::testing;
  // Every writer reuses one scratch path. add reads the file back right after each write, before
  // the next write replaces it, and skips any write that failed.
  CorpusWriter out(folder);
  const std::string path = (scratch / ("seed." + format)).string();
  const auto add = [&](const std::string& name, bool written) {
    if (written) {
      out.Add(name, t::ReadBytes(path));
    }
  };
  const Bitmap gradient = Gradient(9, 6);
  const Bitmap opaque = TwoTone(7, 5);
  // JPEG XL gets only the gradient, opaque and profile seeds, and returns before the orientation
  // variants.
  if (format == "jxl") {
    add("gradient", t::WriteJxl(gradient, path));
    add("opaque", t::WriteJxl(opaque, path));
    add("profile", t::WriteJxl(opaque, path, SeedProfile()));
    return out.count();
  }
  const auto write = [&](const Bitmap& picture, const t::LibraryPictureOptions& options) {
    return format == "heic" ? t::WriteHeic(picture, path, options)
                            : t::WriteAvif(picture, path, options);
  };
  add("gradient", write(gradient, {}));
  add("opaque", write(opaque, {}));
  add("turned", write(gradient, {6, true, {}}));
  add("mirrored", write(opaque, {7, false, {}}));
  add("profile", write(opaque, {1, false, SeedProfile()}));
  return out.count();
}

// PNGs of every colour type and depth, with and without transparency, for
// the row decoder; the first two bytes choose the largest size and the crop.
int WriteStreamedPngSeeds(const fs::path& folder) {
  CorpusWriter out(folder);
  const struct {
    const char* name;
    uint8_t depth, type;
  } kinds[] = {{"rgba8", 8, 6}, {"rgba16", 16, 6}, {"rgb8", 8, 2},  {"grey1", 1, 0},
               {"grey16", 16, 0}, {"ga8", 8, 4},    {"pal4", 4, 3}, {"pal8", 8, 3}};
  uint8_t run = 0;
  for (const auto& kind : kinds) {
    zelmor::testing::RawPng png;
    png.width = 21;
    png.height = 13;
    png.bitDepth = kind.depth;
    png.colourType = kind.type;
    // max is the largest sample at this depth: 1 for grey1 and 65535 for the 16-bit kinds. Samples
    // are taken modulo max + 1, so at depth 4, x = 1, y = 0, channel 0 gives 17 % 16 = 1.
    const uint32_t max = (1u << kind.depth) - 1;
    png.sample = [max](uint32_t x, uint32_t y, int s) {
      return (x * 17 + y * 29 + static_cast<uint32_t>(s) * 71) % (max + 1);
    };
    // Palette kinds get one entry per possible index: 16 for pal4 and 256 for pal8.
    if (kind.type == 3) {
      std::vector<uint8_t> palette;
      for (uint32_t i = 0; i <= max; ++i) {
        palette.insert(palette.end(), {static_cast<uint8_t>(i * 9), static_cast<uint8_t>(i * 3),
                                       static_cast<uint8_t>(255 - i)});
      }
      png.chunks.emplace_back("PLTE", palette);
      // Index 0 is fully clear and index 1 is half transparent. The rest of the palette stays
      // opaque.
      png.chunks.emplace_back("tRNS", std::vector<uint8_t>{0, 128});
    }
    // The two prefix bytes are run * 7 and run, so the eight seeds cover 0 to 49 in the first byte
    // and 0 to 7 in the second.
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(run * 7), run};
    const std::vector<uint8_t> file = zelmor::testing::WriteRawPng(png);
    bytes.insert(bytes.end(), file.begin(), file.end());
    out.Add(kind.name, bytes);
    ++run;
  }
  return out.count();
}

// JPEGs large enough for every scale, grey and colour, one turned; the first
// byte chooses the scale.
int WriteScaledJpegSeeds(const fs::path& folder, const fs::path& scratch) {
  CorpusWriter out(folder);
  const std::string path = (scratch / "seed.jpg").string();
  uint8_t run = 0;
  for (const auto& [name, picture] :
       {std::pair{"gradient", Gradient(40, 24)}, std::pair{"two-tone", TwoTone(17, 33)}}) {
    if (!zelmor::testing::WritePicture(picture, path, "jpg")) {
      continue;
    }
    // run increases only for JPEGs that were written, so the scale bytes stay consecutive.
    std::vector<uint8_t> bytes = {run++};
    const std::vector<uint8_t> file = zelmor::testing::ReadBytes(path);
    bytes.insert(bytes.end(), file.begin(), file.end());
    out.Add(name, bytes);
  }
  return out.count();
}

// Families as the writer lays them out, and the element lists the second
// reading of the same bytes makes of them.
int WriteIcnsSeeds(const fs::path& folder) {
  CorpusWriter out(folder);
  const Bitmap picture = Gradient(4, 4);
  const std::vector<uint8_t> png = zelmor::EncodePngStream(picture.data(), 4, 4, picture.stride());
  std::vector<zelmor::IcnsElement> elements;
  // Elements accumulate across the loop. Each seed therefore holds one more type than the one
  // before, all carrying the same 4 x 4 PNG.
  for (const int32_t size : zelmor::IcnsSizes()) {
    for (const std::string& type : zelmor::IcnsTypesForSize(size)) {
      elements.push_back({type, png});
      out.Add("family-" + std::to_string(elements.size()), zelmor::BuildIcnsFile(elements));
    }
  }
  out.Add("empty-family", zelmor::BuildIcnsFile({}));
  out.Add("element-list", {0, 3, 'a', 'b', 'c', 200, 2, 'i', 'c', 'n', 'V', 1, 2, 7, 0});
  return out.count();
}

}  // namespace

// Programs holding icon groups, named and numbered, beside other resources.
int WriteProgramSeeds(const fs::path& folder) {
  using zelmor::testing::PeBuilder;
  CorpusWriter out(folder);
  // Both icon groups are built from the same 8-bit block. The second group holds only that block.
  const std::vector<uint8_t> dib = EncodeAt(TwoTone(6, 6), 8);
  const std::vector<uint8_t> icon = IcoBuilder().Add(dib).Add(EncodeAt(TwoTone(4, 4), 32)).Build();
  out.Add("empty", PeBuilder().Build());
  PeBuilder one;
  zelmor::testing::AddIconGroup(one, 1, icon, 1);
  out.Add("one-group", one.Build());
  PeBuilder two;
  zelmor::testing::AddIconGroup(two, 7, icon, 1);
  zelmor::testing::AddIconGroup(two, 0, IcoBuilder().Add(dib).Build(), 3, u"MAINICON");
  two.Add(16, 1, 0x409, std::vector<uint8_t>(24, 0x33));
  two.Add(3, 1, 0x407, dib);
  out.Add("two-groups", two.Build());
  return out.count();
}

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  // The scratch folder must outlive every writer that takes its path, which is why it is declared
  // here in main.
  const zelmor::testing::TempDir scratch;
  // A braced list is evaluated left to right, so the folders are written in the order listed.
  // fuzz_inspect repeats the icon seeds of fuzz_ico_overlay and then adds its own.
  const int counts[] = {
      WriteDecodeEntrySeeds(root / "fuzz_decode_entry"),
      WriteIcoSeeds(root / "fuzz_ico_overlay"),
      WritePictureSeeds(root / "fuzz_generate_icon", scratch.path()),
      WriteRoundTripSeeds(root / "fuzz_encode_roundtrip"),
      WriteInspectSeeds(root / "fuzz_inspect"),
      WriteVectorSeeds(root / "fuzz_vector_picture"),
      WriteBmpSeeds(root / "fuzz_bmp_decoder"),
      WriteTgaSeeds(root / "fuzz_tga_decoder"),
      WriteMetadataSeeds(root / "fuzz_picture_metadata", scratch.path()),
      WriteLibraryFormatSeeds(root / "fuzz_decode_heif", scratch.path(), "heic"),
      WriteLibraryFormatSeeds(root / "fuzz_decode_avif", scratch.path(), "avif"),
      WriteLibraryFormatSeeds(root / "fuzz_decode_jxl", scratch.path(), "jxl"),
      WriteStreamedPngSeeds(root / "fuzz_streamed_png"),
      WriteScaledJpegSeeds(root / "fuzz_scaled_jpeg", scratch.path()),
      WriteIcnsSeeds(root / "fuzz_icns_roundtrip"),
      // The same layout of side, shape and pixels.
      WriteRoundTripSeeds(root / "fuzz_adaptive_palette"),
  };
  std::printf(
      "seeds: %d entry blocks, %d icons, %d pictures, %d round trips, %d inspected icons, "
      "%d vector documents, %d BMPs, %d TGAs, %d metadata, %d heif, %d avif, %d jxl, %d PNGs "
      "by rows, %d scaled JPEGs, %d icns, %d palette pictures\n",
      counts[0], counts[1], counts[2], counts[3], counts[4], counts[5], counts[6], counts[7],
      counts[8], counts[9], counts[10], counts[11], counts[12], counts[13], counts[14], counts[15]);
  // The program seeds are written last and reported on a line of their own.
  std::printf("seeds: %d programs\n", WriteProgramSeeds(root / "fuzz_pe_resources"));
  return 0;
}
