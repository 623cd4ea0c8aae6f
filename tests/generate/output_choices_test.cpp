// SPDX-License-Identifier: GPL-3.0-or-later
// Depths, PNG entries, fit modes and merged sources, through the engine and
// read back with the project's entry decoder.
#include <gtest/gtest.h>

#include <cstring>

#include "decode/picture_file.h"
#include "encoding/ico_format.h"
#include "generate/fit_geometry.h"
#include "generate/generate_icon.h"
#include "generate/icon_sources.h"
#include "lines/line_random.h"
#include "overlay/decode_icon_entry.h"
#include "tests/support/ico_builder.h"
#include "tests/support/message_recorder.h"
#include "tests/support/picture_writer.h"
#include "tests/support/temp_dir.h"

namespace zelmor {
namespace {

using testing::GetU16;
using testing::GetU32;
using testing::MakeBitmap;
using testing::MessageRecorder;
using testing::Noise;
using testing::PixelAt;
using testing::ReadBytes;
using testing::RecordedMessage;
using testing::TempDir;

// Runs GenerateIconFile with IconOutputSettings and reads each entry back, either raw through
// Entries and StoredPixels or decoded through DecodeIconEntry, so settings can be compared by
// bytes or by pixels. The fixture's Run writes every result to the same out.ico, expects no
// message, and returns the parsed entries, so each call replaces the file the previous one wrote.
// Fit geometry and source picking are also tested on their own, as tables. kNoLines keeps the
// overlay off unless a test passes lines.
const LineOverlaySettings kNoLines{false, 0, 0, 255};

struct Entry {
  int width, height, colors, planes, bits;
  std::vector<uint8_t> block;
  // A block starting 0x89 'P' is taken as PNG; anything else counts as a bitmap block.
  bool png() const { return block.size() >= 4 && block[0] == 0x89 && block[1] == 'P'; }
};

std::vector<Entry> Entries(const std::vector<uint8_t>& file) {
  std::vector<Entry> entries;
  for (uint32_t i = 0; i < GetU16(file, 4); ++i) {
    const std::size_t e = 6 + 16 * i;
    const uint32_t bytes = GetU32(file, e + 8);
    const uint32_t offset = GetU32(file, e + 12);
    // Summed in 64 bits, so a large offset cannot wrap around and slip past the check.
    EXPECT_LE(uint64_t{offset} + bytes, file.size());
    // A width or height byte of 0 means 256.
    entries.push_back({file[e] == 0 ? 256 : file[e], file[e + 1] == 0 ? 256 : file[e + 1],
                       file[e + 2], GetU16(file, e + 4), GetU16(file, e + 6),
                       std::vector<uint8_t>(file.begin() + offset, file.begin() + offset + bytes)});
  }
  return entries;
}

Bitmap Decoded(const Entry& entry) {
  // On a decode failure it records a test failure and returns a 1x1 bitmap, so comparisons then
  // fail instead of reading an empty optional.
  const ImagingSession imaging;
  int32_t w = 0;
  int32_t h = 0;
  std::optional<Bitmap> picture =
      DecodeIconEntry(entry.block.data(), static_cast<uint32_t>(entry.block.size()), w, h);
  EXPECT_TRUE(picture);
  return picture ? std::move(*picture) : Bitmap(1, 1);
}

// The XOR rows of a 32-bit bitmap block, top-down, exactly as stored.
Bitmap StoredPixels(const Entry& entry) {
  const int32_t side = entry.width;
  EXPECT_EQ(entry.bits, 32);
  return MakeBitmap(side, side, [&](int32_t x, int32_t y) {
    // Skips the 40-byte header, with no palette. Rows are bottom-up, so top row y is stored row
    // side - 1 - y, and each pixel's blue, green, red, alpha bytes read as one little-endian
    // 0xAARRGGBB word.
    const std::size_t at = 40 + (static_cast<std::size_t>(side - 1 - y) * side + x) * 4;
    return GetU32(entry.block, at);
  });
}

bool SamePixels(const Bitmap& a, const Bitmap& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int32_t y = 0; y < a.height(); ++y) {
    if (std::memcmp(a.row(y), b.row(y), static_cast<std::size_t>(a.width()) * 4) != 0) {
      return false;
    }
  }
  return true;
}

class OutputChoicesTest : public ::testing::Test {
 protected:
  // Always written as PNG, whatever the name.
  std::string Picture(const std::string& name, const Bitmap& picture) {
    const std::string path = dir.File(name);
    EXPECT_TRUE(testing::WritePicture(picture, path, "png"));
    return path;
  }
  std::vector<Entry> Run(std::vector<std::string> inputs, std::vector<int32_t> sizes,
                         IconOutputSettings settings, LineOverlaySettings lines = kNoLines) {
    const std::string output = dir.File("out.ico");
    EXPECT_TRUE(GenerateIconFile(std::move(inputs), output, lines, std::move(sizes), settings));
    EXPECT_EQ(recorder.messages(), std::vector<RecordedMessage>{});
    return Entries(ReadBytes(output));
  }

  TempDir dir;
  MessageRecorder recorder;
};

TEST_F(OutputChoicesTest, DefaultSettingsWriteWhatTheSingleDepthCallWrites) {
  const std::string input = Picture("noise.png", Noise(70, 50, 1));
  const std::string single = dir.File("single.ico");
  // The overload taking a single depth of 24 must match depths {24} byte for byte.
  ASSERT_TRUE(GenerateIconFile(input, single, kNoLines, {64, 16}, 24));
  IconOutputSettings settings;
  settings.depths = {24};
  const std::string general = dir.File("general.ico");
  ASSERT_TRUE(
      GenerateIconFile(std::vector<std::string>{input}, general, kNoLines, {64, 16}, settings));
  EXPECT_EQ(ReadBytes(single), ReadBytes(general));
}

TEST_F(OutputChoicesTest, EachSizeAtEveryDepthHighestFirstFromOneCanvas) {
  const std::string input = Picture("noise.png", Noise(90, 90, 2));
  const LineOverlaySettings lines{true, 2, 5, 0x00FF00};
  IconOutputSettings one;
  // The same seed for both runs, so the drawn lines can be compared.
  LineRandom::Seed(7);
  const std::vector<Entry> only32 = Run({input}, {48, 16}, one, lines);

  IconOutputSettings several;
  // The repeated 8 is dropped and depths run highest first, so two sizes give six entries: 32, 8
  // and 4 bits for each size, in the size order given.
  several.depths = {8, 32, 4, 8};
  LineRandom::Seed(7);
  const std::vector<Entry> all = Run({input}, {48, 16}, several, lines);
  ASSERT_EQ(all.size(), 6u);
  const int expected[][2] = {{48, 32}, {48, 8}, {48, 4}, {16, 32}, {16, 8}, {16, 4}};
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].width, expected[i][0]);
    EXPECT_EQ(all[i].bits, expected[i][1]);
    // Only the 4-bit entries record their 16 colours; 8-bit and 32-bit entries record 0.
    EXPECT_EQ(all[i].colors, expected[i][1] == 4 ? 16 : 0);
  }
  // Lines are drawn once per size: the 32-bit entries take the same random
  // numbers as with one depth.
  EXPECT_EQ(all[0].block, only32[0].block);
  EXPECT_EQ(all[3].block, only32[1].block);
}

TEST_F(OutputChoicesTest, PngEntriesHoldExactlyTheBitmapEntrysPixels) {
  const std::string input = Picture("noise.png", Noise(300, 200, 3));
  IconOutputSettings bitmaps;
  bitmaps.depths = {32, 24};
  const std::vector<Entry> plain = Run({input}, {256, 48, 32}, bitmaps);
  IconOutputSettings png = bitmaps;
  // 32-bit entries of 48 px and up become PNG, so the 256 and 48 entries do, while the 32 px entry
  // and every 24-bit entry stay bitmaps.
  png.pngMinSize = 48;
  const std::vector<Entry> packed = Run({input}, {256, 48, 32}, png);
  ASSERT_EQ(packed.size(), plain.size());
  for (std::size_t i = 0; i < packed.size(); ++i) {
    SCOPED_TRACE(i);
    const bool expectPng = plain[i].bits == 32 && plain[i].width >= 48;
    EXPECT_EQ(packed[i].png(), expectPng);
    EXPECT_EQ(packed[i].width, plain[i].width);
    EXPECT_EQ(packed[i].height, plain[i].height);
    EXPECT_EQ(packed[i].planes, 1);
    EXPECT_EQ(packed[i].bits, plain[i].bits);
    EXPECT_EQ(packed[i].colors, 0);
    if (expectPng) {
      EXPECT_LT(packed[i].block.size(), plain[i].block.size());
      // The PNG decodes to exactly the stored bitmap rows, alpha included.
      EXPECT_TRUE(SamePixels(Decoded(packed[i]), StoredPixels(plain[i])));
    } else {
      // Entries below the size limit, or not at 32 bits, are unchanged byte for byte.
      EXPECT_EQ(packed[i].block, plain[i].block);
    }
  }
}

TEST_F(OutputChoicesTest, AdaptivePalettesHoldAFewColoursExactly) {
  // Five flat colours beside a transparent corner: an adaptive palette holds
  // them all, so the 8- and 4-bit entries show what the 32-bit one shows,
  // dithered or not. The fixed palettes hold none of these colours.
  const std::string input = Picture(
      "flat.png", MakeBitmap(32, 32, [](int32_t x, int32_t y) {
        // The top-left 8x8 square is transparent; the other 8x8 squares cycle through five
        // colours.
        const uint32_t colours[] = {0xFF3366CC, 0xFF10E070, 0xFFFA8072, 0xFF7B68EE, 0xFF2E8B57};
        return x < 8 && y < 8 ? 0u : colours[(x / 8 + y / 8) % 5];
      }));
  for (const DitherKind dither : {DitherKind::kNone, DitherKind::kFloydSteinberg}) {
    for (const PaletteKind palette : {PaletteKind::kAdaptive, PaletteKind::kFixed}) {
      IconOutputSettings settings;
      settings.depths = {32, 8, 4};
      settings.palette = {palette, dither};
      const std::vector<Entry> entries = Run({input}, {32}, settings);
      ASSERT_EQ(entries.size(), 3u);
      const Bitmap reference = Decoded(entries[0]);
      for (std::size_t i = 1; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].bits);
        const Bitmap shown = Decoded(entries[i]);
        int differing = 0;
        for (int32_t y = 0; y < 32; ++y) {
          for (int32_t x = 0; x < 32; ++x) {
            const uint32_t want = PixelAt(reference, x, y);
            const uint32_t got = PixelAt(shown, x, y);
            // Transparent pixels must stay transparent, and opaque ones opaque, at every depth and
            // palette.
            ASSERT_EQ(got >> 24 == 0, want >> 24 == 0) << x << "," << y;
            if (want >> 24 != 0 && got != want) ++differing;
          }
        }
        // An adaptive palette has room for all five colours, so the match is exact; the fixed
        // palette lacks them, so some pixel must differ.
        if (palette == PaletteKind::kAdaptive) {
          EXPECT_EQ(differing, 0);
        } else {
          EXPECT_GT(differing, 0);
        }
      }
    }
  }
}

struct FitCase {
  const char* name;
  int32_t width, height, size;
  FitMode fit;
  // The rectangle of the square the picture covers; the rest is four zeros.
  int32_t x, y, w, h;
};

class FitTest : public OutputChoicesTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitTest, ThePictureFillsItsRectangleAndNothingElse) {
  const FitCase c = GetParam();
  const std::string input = Picture(
      "flat.png", MakeBitmap(c.width, c.height, [](int32_t, int32_t) { return 0xFF3366CCu; }));
  IconOutputSettings settings;
  settings.fit = c.fit;
  const std::vector<Entry> entries = Run({input}, {c.size}, settings);
  ASSERT_EQ(entries.size(), 1u);
  const Bitmap canvas = Decoded(entries[0]);
  for (int32_t y = 0; y < c.size; ++y) {
    for (int32_t x = 0; x < c.size; ++x) {
      const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
      // Pixels outside the rectangle are 0, transparent black.
      ASSERT_EQ(PixelAt(canvas, x, y), inside ? 0xFF3366CCu : 0u) << x << "," << y;
    }
  }
}

// WideContain: 90x30 at 32 gives 32 by 10.67, rounded to 11 rows, leaving 21 rows split 10 above
// and 11 below. OddLeftoverGoesBelow: 64x28 at 16 gives 16x7, with 4 rows above and 5 below.
INSTANTIATE_TEST_SUITE_P(
    Fit, FitTest,
    ::testing::Values(FitCase{"WideStretch", 90, 30, 32, FitMode::kStretch, 0, 0, 32, 32},
                      FitCase{"WideContain", 90, 30, 32, FitMode::kContain, 0, 10, 32, 11},
                      FitCase{"TallContain", 30, 90, 32, FitMode::kContain, 10, 0, 11, 32},
                      FitCase{"OddLeftoverGoesBelow", 64, 28, 16, FitMode::kContain, 0, 4, 16, 7},
                      FitCase{"ContainAtItsOwnSize", 48, 20, 48, FitMode::kContain, 0, 14, 48, 20},
                      FitCase{"WideCover", 90, 30, 32, FitMode::kCover, 0, 0, 32, 32},
                      FitCase{"TallCover", 30, 90, 16, FitMode::kCover, 0, 0, 16, 16},
                      FitCase{"SquareContain", 40, 40, 16, FitMode::kContain, 0, 0, 16, 16}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutputChoicesTest, CoverKeepsTheCentredSquareAndContainKeepsItPixelForPixel) {
  // Three 30-pixel bands: red, green, blue.
  const std::string input =
      Picture("bands.png", MakeBitmap(90, 30, [](int32_t x, int32_t) {
                // Bands are 30 px wide, so the centred 30x30 square is exactly the green band.
                return x < 30 ? 0xFFFF0000u : x < 60 ? 0xFF00FF00u : 0xFF0000FFu;
              }));
  IconOutputSettings cover;
  cover.fit = FitMode::kCover;
  // At 30 the square is kept pixel for pixel and at 16 it is scaled, but it is all green either
  // way.
  for (const Entry& entry : Run({input}, {30, 16}, cover)) {
    const Bitmap canvas = Decoded(entry);
    for (int32_t y = 0; y < canvas.height(); ++y)
      for (int32_t x = 0; x < canvas.width(); ++x) ASSERT_EQ(PixelAt(canvas, x, y), 0xFF00FF00u);
  }
  // 90 x 30 at 90 is the picture itself between bars.
  IconOutputSettings contain;
  contain.fit = FitMode::kContain;
  const Bitmap canvas = Decoded(Run({input}, {90}, contain)[0]);
  for (int32_t x = 0; x < 90; ++x) {
    // At 90, a 90 px wide picture is not scaled: its 30 rows sit at rows 30 to 59 between two
    // 30-row bars, so rows 29 and 60 are empty.
    EXPECT_EQ(PixelAt(canvas, x, 29), 0u);
    EXPECT_EQ(PixelAt(canvas, x, 30), x < 30 ? 0xFFFF0000u : x < 60 ? 0xFF00FF00u : 0xFF0000FFu);
    EXPECT_EQ(PixelAt(canvas, x, 60), 0u);
  }
}

TEST(FitGeometry, ContainedSizesRoundToTheNearestPixel) {
  struct Case {
    double w, h;
    int32_t size, cw, ch;
  } const cases[] = {{90, 30, 32, 32, 11}, {30, 90, 32, 11, 32}, {100, 1, 16, 16, 1},
                     {64, 30, 16, 16, 8},  {64, 28, 16, 16, 7},  {7, 7, 256, 256, 256},
                     {1.5, 1, 48, 48, 32}, {3, 2, 5, 5, 3}};
  for (const Case& c : cases) {
    // 1.5x1 at 48 gives 48x32, and 3x2 at 5 gives 5 by 3.33, rounded to 3. 100x1 at 16 would round
    // to 0 rows but gives 1.
    EXPECT_EQ(ContainedSize(c.w, c.h, c.size), std::make_pair(c.cw, c.ch)) << c.w << "x" << c.h;
  }
  // The offset is half the leftover, rounded down: (91 - 30) / 2 = 30.5 gives 30, and (25 - 20) /
  // 2 = 2.5 gives 2.
  const SquareCrop wide = CentredSquare(91, 30);
  EXPECT_EQ(wide.x, 30);
  EXPECT_EQ(wide.y, 0);
  EXPECT_EQ(wide.side, 30);
  const SquareCrop tall = CentredSquare(20, 25);
  EXPECT_EQ(tall.x, 0);
  EXPECT_EQ(tall.y, 2);
  EXPECT_EQ(tall.side, 20);
}

TEST(PickSource, FollowsTheRulesInOrderAndTiesGoFirst) {
  const SourceShape small{false, 16, 16};
  const SourceShape other16{false, 16, 16};
  // A vector source has no pixel size.
  const SourceShape vector{true, 0, 0};
  const SourceShape large{false, 512, 512};
  const SourceShape medium{false, 300, 300};
  const SourceShape wide{false, 1000, 40};
  struct Case {
    std::vector<SourceShape> sources;
    int32_t size;
    std::size_t expected;
  } const cases[] = {
      {{vector, small, other16}, 16, 1},  // exact size beats the vector; first of equals
      {{small, vector}, 32, 1},           // then the vector
      {{large, small, medium}, 256, 2},   // then the smallest at least as large
      {{wide, small, large}, 48, 2},      // a picture short in one direction is not larger
      {{small, wide, large}, 600, 2},     // then the largest
      {{small, other16}, 32, 0},          // equally large: the first
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PickSource(c.sources, c.size), c.expected) << "size " << c.size;
  }
}

TEST_F(OutputChoicesTest, MergeTakesExactSizesAsTheyAreAndScalesTheRestFromTheMaster) {
  const Bitmap hand16 = Noise(16, 16, 4);
  const Bitmap hand32 = Noise(32, 32, 5);
  const std::string in16 = Picture("16.png", hand16);
  const std::string in32 = Picture("32.png", hand32);
  const std::string master = Picture("master.png", Noise(512, 512, 6));
  IconOutputSettings settings;
  // Of the four sizes, 32 and 16 match a source exactly, while 256 and 24 must be scaled.
  const std::vector<Entry> merged = Run({in16, master, in32}, {256, 32, 24, 16}, settings);
  ASSERT_EQ(merged.size(), 4u);
  // Entries follow the order of the sizes asked for, so index 1 is 32 and index 3 is 16; exact
  // matches are stored unscaled.
  EXPECT_TRUE(SamePixels(StoredPixels(merged[1]), hand32));
  EXPECT_TRUE(SamePixels(StoredPixels(merged[3]), hand16));
  // 256 comes from the master and 24 from the smallest larger picture, each
  // as a conversion of that picture alone would give it.
  EXPECT_EQ(merged[0].block, Run({master}, {256}, settings)[0].block);
  // Each single-source Run overwrites out.ico, which does no harm because merged was parsed
  // before.
  EXPECT_EQ(merged[2].block, Run({in32}, {24}, settings)[0].block);
}

TEST_F(OutputChoicesTest, MergeOffersEveryEntryOfAnIcon) {
  const Bitmap hand16 = Noise(16, 16, 8);
  const std::string icon = dir.File("old.ico");
  // An icon holding two PNG entries, 16 px and 64 px.
  testing::WriteBytes(icon, testing::IcoBuilder()
                                .Add(testing::EncodePng(hand16))
                                .Add(testing::EncodePng(Noise(64, 64, 9)))
                                .Build());
  const std::vector<Entry> merged = Run({icon}, {48, 16}, IconOutputSettings{});
  ASSERT_EQ(merged.size(), 2u);
  // The 16 px output equals the icon's 16 px entry, so each entry was offered as a source of its
  // own.
  EXPECT_TRUE(SamePixels(StoredPixels(merged[1]), hand16));
}

TEST_F(OutputChoicesTest, MergeCopiesAnIconsExactSizeBitmapEntryByteForByte) {
  // Noise has alpha below 128 under set mask bits; Windows shows that alpha,
  // and so must the merge, or the copy would not match its source.
  const std::string picture = Picture("16.png", Noise(16, 16, 11));
  const std::string icon = dir.File("old.ico");
  // The source icon is made by the engine itself, at 16 px and 32 bits.
  ASSERT_TRUE(GenerateIconFile(picture, icon, kNoLines, {16}, 32));
  const std::vector<Entry> source = Entries(ReadBytes(icon));
  ASSERT_EQ(source.size(), 1u);
  const std::vector<Entry> merged = Run({icon}, {16}, IconOutputSettings{});
  ASSERT_EQ(merged.size(), 1u);
  // The exact-size bitmap block is copied as it is, not drawn again.
  EXPECT_EQ(merged[0].block, source[0].block);
}

TEST_F(OutputChoicesTest, AFailingInputFailsTheMergeUnderItsOwnName) {
  const std::string good = Picture("good.png", Noise(32, 32, 10));
  const std::string bad = dir.File("bad.png");
  testing::WriteBytes(bad, {'n', 'o', 't'});
  const std::string missing = dir.File("missing.png");
  struct Case {
    std::string failing;
    RecordedMessage message;
  } const cases[] = {
      {bad, {"Unsupported or damaged image file.", MessageIcon::kError}},
      {missing, {"File does not exist.", MessageIcon::kError}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> seen;
    // The sink pairs each text with MessageSubject(), showing which input the message was about.
    const ScopedMessageSink sink([&seen](const std::string& text, MessageIcon) {
      seen.emplace_back(MessageSubject(), text);
    });
    const std::string output = dir.File("merged.ico");
    EXPECT_FALSE(GenerateIconFile(std::vector<std::string>{good, c.failing}, output, kNoLines,
                                  {32, 16}, IconOutputSettings{}));
    // Exactly one message, under the failing input's name and not the good one's.
    EXPECT_EQ(seen,
              (std::vector<std::pair<std::string, std::string>>{{c.failing, c.message.text}}));
    // No output file is left when any source fails.
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

}  // namespace
}  // namespace zelmor
