// SPDX-License-Identifier: GPL-3.0-or-later
// EXIF orientation: the pixel moves, the parser over EXIF blocks, and the
// orientation of each format that carries one, applied by LoadPictureFile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "colour/exif_orientation.h"
#include "colour/tiff_tags.h"
#include "decode/picture_file.h"
#include "tests/support/library_picture_writer.h"
#include "tests/support/picture_chunks.h"
#include "tests/support/picture_writer.h"
#include "tests/support/temp_dir.h"

namespace zelmor {
namespace {

using testing::ExifBlock;
using testing::MakeBitmap;
using testing::PixelAt;
using testing::TempDir;

// Pixels as letters: the 3 x 2 picture ABC over DEF.
std::vector<std::string> Letters(const Bitmap& picture) {
  // Each row becomes one string, so a whole picture compares as a list of rows, for example
  // {"ABC", "DEF"}, and turned shapes show as a different count of rows.
  std::vector<std::string> rows;
  for (int32_t y = 0; y < picture.height(); ++y) {
    std::string row;
    for (int32_t x = 0; x < picture.width(); ++x) {
      // The lowest 8 bits of the pixel are read back as a character, which is where AbcDef stores
      // its letter.
      row += static_cast<char>(PixelAt(picture, x, y) & 0xFF);
    }
    rows.push_back(row);
  }
  return rows;
}

Bitmap AbcDef() {
  return MakeBitmap(3, 2, [](int32_t x, int32_t y) {
    // Row-major index into the letters, opaque alpha: x = 2, y = 1 gives index 5, 'F'.
    return 0xFF000000u | static_cast<uint32_t>("ABCDEF"[y * 3 + x]);
  });
}

TEST(ApplyExifOrientationTest, MovesEveryPixelAsViewersShowIt) {
  // Orientations 5 to 8 swap width and height, so their results have three rows of two. In 6, for
  // example, the first row is the first source column read from the bottom up, "DA". Values 0 and
  // 9 lie outside 1 to 8 and leave the picture as it was.
  const struct {
    int orientation;
    std::vector<std::string> want;
  } cases[] = {
      {1, {"ABC", "DEF"}},     {2, {"CBA", "FED"}},     {3, {"FED", "CBA"}},
      {4, {"DEF", "ABC"}},     {5, {"AD", "BE", "CF"}}, {6, {"DA", "EB", "FC"}},
      {7, {"FC", "EB", "DA"}}, {8, {"CF", "BE", "AD"}}, {0, {"ABC", "DEF"}},
      {9, {"ABC", "DEF"}},
  };
  for (const auto& c : cases) {
    // A fresh AbcDef is built for each case, so no case sees another's result.
    EXPECT_EQ(Letters(ApplyExifOrientation(AbcDef(), c.orientation)), c.want)
        << "orientation " << c.orientation;
  }
}

// ---- The parser ----

std::vector<uint8_t> WithPrefix(std::vector<uint8_t> block) {
  // Six bytes "Exif" and two zeros go in front, as a JPEG APP1 segment carries them, so the parser
  // must find the TIFF header after them too.
  block.insert(block.begin(), {'E', 'x', 'i', 'f', 0, 0});
  return block;
}

// Every valid orientation, in both "II" and "MM" byte orders, each with and without the prefix.
TEST(ExifOrientationTest, ReadsBothByteOrdersWithAndWithoutPrefix) {
  for (int orientation = 1; orientation <= 8; ++orientation) {
    for (bool bigEndian : {false, true}) {
      const std::vector<uint8_t> block = ExifBlock(orientation, bigEndian);
      EXPECT_EQ(ExifOrientation(block), orientation);
      EXPECT_EQ(ExifOrientation(WithPrefix(block)), orientation);
    }
  }
}

TEST(ExifOrientationTest, DamagedBlocksHaveNone) {
  const std::vector<uint8_t> good = ExifBlock(6, false);
  // Each damaged case is the good little-endian block with one byte replaced. Offsets: 0 byte
  // order mark, 4 directory offset, 8 entry count, then one 12-byte entry from 10 (tag 10, type
  // 12, count 14, value 18).
  const auto changed = [&good](std::size_t at, uint8_t value) {
    std::vector<uint8_t> block = good;
    block[at] = value;
    return block;
  };
  const struct {
    const char* name;
    std::vector<uint8_t> block;
  } cases[] = {
      {"empty", {}},
      {"header only", {good.begin(), good.begin() + 8}},
      {"cut inside the entry", {good.begin(), good.begin() + 16}},
      {"bad byte order mark", changed(0, 'X')},
      {"directory past the end", changed(4, 200)},
      // The first entry, whole, is still read; a later one past the end is not.
      {"entries past the end",
       [&] {
         // The entry count becomes 50 while only one entry is present, and the first entry's tag
         // is changed away from orientation. The orientation could then only be in a later entry,
         // all of which lie past the end, so none is found.
         std::vector<uint8_t> block = changed(8, 50);
         block[10] = 0x13;
         return block;
       }()},
      {"value 0", changed(18, 0)},
      {"value 9", changed(18, 9)},
      {"type ASCII", changed(12, 2)},
      {"count 2", changed(14, 2)},
      {"other tag", changed(10, 0x13)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExifOrientation(c.block), std::nullopt) << c.name;
  }
}

TEST(ExifOrientationTest, FindsTheTagAmongOthersAndLongValuesAtOffsets) {
  // Big-endian: two entries, a 6-byte ASCII value stored past the directory,
  // then the orientation.
  std::vector<uint8_t> block = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 2};
  // Make: ASCII type 2, count 6, which is more than the 4 bytes of the value field, so the field
  // holds offset 38 instead.
  block.insert(block.end(), {0x01, 0x0F, 0, 2, 0, 0, 0, 6, 0, 0, 0, 38});  // Make at 38
  // Orientation: SHORT type 3, count 1, value 8 in the field's first two bytes, as big-endian
  // requires.
  block.insert(block.end(), {0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 8, 0, 0});
  // The next-directory offset is zero. The ASCII bytes that follow start at offset 38 and end the
  // 44-byte block.
  block.insert(block.end(), {0, 0, 0, 0});
  block.insert(block.end(), {'C', 'a', 'm', 'e', 'r', 0});
  EXPECT_EQ(ExifOrientation(block), 8);
  uint16_t type = 0;
  uint32_t count = 0;
  bool bigEndian = false;
  // FindTiffTag gives the value bytes and reports the entry's type, count and byte order through
  // its reference arguments.
  const auto make = FindTiffTag(block, 0x010F, type, count, bigEndian);
  ASSERT_TRUE(make.has_value());
  // The last byte is the terminating zero of the ASCII value, so it is dropped before comparing.
  EXPECT_EQ(std::string(make->begin(), make->end() - 1), "Camer");
  EXPECT_TRUE(bigEndian);
  // The same value said to be one byte longer than the block holds.
  block[17] = 7;
  EXPECT_FALSE(FindTiffTag(block, 0x010F, type, count, bigEndian).has_value());
}

// ---- Through LoadPictureFile ----

// 24 x 16 in 8 x 8 blocks of distinct colours, so that every turn and mirror
// shows, and JPEG's blocks do not mix colours.
uint32_t BlockColour(int32_t x, int32_t y) {
  static constexpr uint32_t kColours[6] = {0xFFE01010, 0xFF10E010, 0xFF1010E0,
                                           0xFFE0E010, 0xFF10E0E0, 0xFFE010E0};
  // Six colours in a 3 x 2 grid of 8-pixel blocks: (17, 9) lies in block row 1, column 2, giving
  // index 5.
  return kColours[(y / 8) * 3 + x / 8];
}

Bitmap Upright() {
  return MakeBitmap(24, 16, BlockColour);
}

// Each pixel within `tolerance` per channel of the upright picture; lossy
// formats are compared away from block edges.
void ExpectUpright(const Bitmap& picture, int tolerance, const std::string& what) {
  // The picture is 24 x 16, not square, so an unrotated quarter turn already fails on size.
  ASSERT_EQ(picture.width(), 24) << what;
  ASSERT_EQ(picture.height(), 16) << what;
  for (int32_t y = 0; y < 16; ++y) {
    for (int32_t x = 0; x < 24; ++x) {
      // Only a tolerance above zero skips pixels: the first and last row and column of each 8 x 8
      // block, where lossy coding blends in the neighbour's colour.
      if (tolerance > 0 && (x % 8 == 0 || x % 8 == 7 || y % 8 == 0 || y % 8 == 7)) {
        continue;
      }
      const uint32_t got = PixelAt(picture, x, y);
      const uint32_t want = BlockColour(x, y);
      // Shifts run to 32, so alpha is held to the same tolerance as the colour channels.
      for (int shift = 0; shift < 32; shift += 8) {
        const int difference = std::abs(static_cast<int>((got >> shift) & 0xFF) -
                                        static_cast<int>((want >> shift) & 0xFF));
        ASSERT_LE(difference, tolerance) << what << std::hex << " got " << got << " want " << want
                                         << std::dec << " at " << x << "," << y;
      }
    }
  }
}

// Pillow stores the upright picture turned by the inverse of the orientation
// and tags it, so a reader that honours the tag gets the upright picture back.
bool WriteWithPillow(const std::string& format, int orientation, const std::string& source,
                     const std::string& path) {
  // Without an executable python3 or an importable PIL, false is returned and the caller skips.
  if (std::system("test -x /usr/bin/python3 && /usr/bin/python3 -c 'import PIL' 2>/dev/null") !=
      0) {
    return false;
  }
  // Orientation 1 has no entry in undo, so the picture is stored untouched. TIFF takes the tag
  // through tiffinfo; the other formats get a serialized EXIF block.
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "o = int(sys.argv[3])\n"
      "undo = {2: Image.Transpose.FLIP_LEFT_RIGHT, 3: Image.Transpose.ROTATE_180,\n"
      "        4: Image.Transpose.FLIP_TOP_BOTTOM, 5: Image.Transpose.TRANSPOSE,\n"
      "        6: Image.Transpose.ROTATE_90, 7: Image.Transpose.TRANSVERSE,\n"
      "        8: Image.Transpose.ROTATE_270}\n"
      "im = Image.open(sys.argv[1]).convert('RGB')\n"
      "if o in undo: im = im.transpose(undo[o])\n"
      "exif = Image.Exif()\n"
      "exif[0x0112] = o\n"
      "fmt = sys.argv[4]\n"
      "if fmt == 'TIFF':\n"
      "    im.save(sys.argv[2], 'TIFF', tiffinfo={0x0112: o})\n"
      "elif fmt == 'WEBP':\n"
      "    im.save(sys.argv[2], 'WEBP', lossless=True, exif=exif.tobytes())\n"
      "elif fmt == 'JPEG':\n"
      "    im.save(sys.argv[2], 'JPEG', quality=95, exif=exif.tobytes())\n"
      "else:\n"
      "    im.save(sys.argv[2], fmt, exif=exif.tobytes())\n";
  TempDir scripts;
  const std::string scriptPath = scripts.File("orient.py");
  testing::WriteBytes(scriptPath, {script.begin(), script.end()});
  // The argument order matches the script's sys.argv: source, destination, orientation, Pillow
  // format name.
  const std::string command = "/usr/bin/python3 '" + scriptPath + "' '" + source + "' '" + path +
                              "' " + std::to_string(orientation) + " " + format;
  // Any failing exit status gives false, which the test reads as a missing Pillow.
  return std::system(command.c_str()) == 0;
}

struct OrientedFormat {
  const char* name;
  // The format name as Pillow's save takes it, which can differ from the file extension in name.
  const char* pillowFormat;
  // Per-channel difference allowed. It is non-zero only for JPEG, which also turns on the skipping
  // of block edges in ExpectUpright.
  int tolerance;
};

class OrientedPictureTest : public ::testing::TestWithParam<OrientedFormat> {};

TEST_P(OrientedPictureTest, ComesOutUprightForEveryOrientation) {
  const OrientedFormat& f = GetParam();
  const ImagingSession session;
  TempDir dir;
  const std::string source = dir.File("upright.png");
  ASSERT_TRUE(testing::WritePicture(Upright(), source, "png"));
  for (int orientation = 1; orientation <= 8; ++orientation) {
    const std::string path =
        dir.File("o" + std::to_string(orientation) + "." + std::string(f.name));
    // One failed write skips the whole test, including the orientations after it.
    if (!WriteWithPillow(f.pillowFormat, orientation, source, path)) {
      GTEST_SKIP() << "Pillow at /usr/bin/python3 is missing";
    }
    const std::optional<Bitmap> picture = LoadPictureFile(path);
    ASSERT_TRUE(picture.has_value()) << f.name << " orientation " << orientation;
    ExpectUpright(*picture, f.tolerance, std::string(f.name) + " " + std::to_string(orientation));
  }
}

// The test name suffix is the format's extension, taken from name.
INSTANTIATE_TEST_SUITE_P(Formats, OrientedPictureTest,
                         ::testing::Values(OrientedFormat{"jpg", "JPEG", 6},
                                           OrientedFormat{"png", "PNG", 0},
                                           OrientedFormat{"webp", "WEBP", 0},
                                           OrientedFormat{"tiff", "TIFF", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Our own PNG eXIf chunk and JPEG APP1, in both byte orders, for formats
// whose fixtures Qt writes.
TEST(OrientedPictureTest, OwnChunksInBothByteOrders) {
  const ImagingSession session;
  TempDir dir;
  for (bool bigEndian : {false, true}) {
    // Turning by orientation 8 gives the stored picture that tag 6 turns back to upright.
    const Bitmap stored = ApplyExifOrientation(Upright(), 8);  // undoes 6
    const std::vector<uint8_t> png = testing::EncodePng(stored);
    const std::string pngPath = dir.File("exif.png");
    // The PNG eXIf chunk holds the TIFF block with no "Exif" prefix, while the JPEG APP1 below has
    // one.
    testing::WriteBytes(pngPath, testing::InsertPngChunk(png, "eXIf", ExifBlock(6, bigEndian)));
    const std::optional<Bitmap> fromPng = LoadPictureFile(pngPath);
    ASSERT_TRUE(fromPng.has_value());
    ExpectUpright(*fromPng, 0, "png eXIf");

    const std::string jpgPath = dir.File("plain.jpg");
    ASSERT_TRUE(testing::WritePicture(stored, jpgPath, "jpg"));
    std::vector<uint8_t> app1 = {'E', 'x', 'i', 'f', 0, 0};
    const std::vector<uint8_t> exif = ExifBlock(6, bigEndian);
    app1.insert(app1.end(), exif.begin(), exif.end());
    const std::string taggedPath = dir.File("exif.jpg");
    testing::WriteBytes(taggedPath,
                        testing::InsertJpegSegment(testing::ReadBytes(jpgPath), 0xE1, app1));
    const std::optional<Bitmap> fromJpeg = LoadPictureFile(taggedPath);
    ASSERT_TRUE(fromJpeg.has_value());
    // The JPEG is lossy, so it gets the same tolerance of 6 as in the Pillow cases.
    ExpectUpright(*fromJpeg, 6, "jpeg APP1");
  }
}

// HEIF and AVIF say their orientation in irot/imir boxes; an EXIF block that
// repeats it must not turn the picture a second time.
TEST(OrientedPictureTest, HeifAndAvifTurnOnceEvenWithExif) {
  const ImagingSession session;
  TempDir dir;
  for (int orientation = 1; orientation <= 8; ++orientation) {
    for (bool exifToo : {false, true}) {
      // Options built from the orientation and the EXIF flag, with the remaining field left empty.
      const testing::LibraryPictureOptions options{orientation, exifToo, {}};
      const std::string what =
          std::to_string(orientation) + (exifToo ? " with EXIF" : " without EXIF");
      // The same file names are reused and overwritten on every pass through the loops.
      const std::string heic = dir.File("o.heic");
      ASSERT_TRUE(testing::WriteHeic(Upright(), heic, options)) << what;
      const std::optional<Bitmap> fromHeic = LoadPictureFile(heic);
      ASSERT_TRUE(fromHeic.has_value()) << what;
      ExpectUpright(*fromHeic, 0, "heic " + what);
      const std::string avif = dir.File("o.avif");
      ASSERT_TRUE(testing::WriteAvif(Upright(), avif, options)) << what;
      const std::optional<Bitmap> fromAvif = LoadPictureFile(avif);
      ASSERT_TRUE(fromAvif.has_value()) << what;
      ExpectUpright(*fromAvif, 0, "avif " + what);
    }
  }
}

}  // namespace
}  // namespace zelmor
