// SPDX-License-Identifier: GPL-3.0-or-later
// Cursors and macOS icon families through the engine: the hotspot's scaling,
// the .icns elements against the icon's own entries, and what each kind
// refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "decode/picture_file.h"
#include "encoding/icns_format.h"
#include "generate/cursor_hotspot.h"
#include "generate/generate_icon.h"
#include "overlay/decode_icon_entry.h"
#include "overlay/ico_reader.h"
#include "tests/support/message_recorder.h"
#include "tests/support/picture_writer.h"
#include "tests/support/temp_dir.h"

namespace zelmor {
namespace {

using testing::MakeBitmap;
using testing::MessageRecorder;
using testing::Noise;
using testing::ReadBytes;
using testing::RecordedMessage;
using testing::TempDir;

// Checks cursor and .icns output against the plain icon output of the same engine, and tests
// hotspot scaling on its own. ScaleHotspot is checked against a table of picture coordinates and
// the pixel positions they should become. The .icns tests read the file back with ReadIcnsFile,
// decode each element with the ICO entry decoder, and match elements to ICO entries by width. The
// cursor test builds the expected .cur by patching an .ico written with the same settings, so any
// other difference fails. kNoLines keeps the line overlay off throughout.
const LineOverlaySettings kNoLines{false, 0, 0, 255};

TEST(CursorHotspot, ScalesWithThePictureRoundsAndStaysInside) {
  struct Case {
    double x, y, width, height;
    int32_t size;
    FitMode fit;
    std::pair<int32_t, int32_t> expected;
  };
  // Contain fits 100x50 into 32x16 with an 8 px bar above, so the picture's top-left lands at (0,
  // 8). Cover keeps the centred 50x50 square starting at x = 25, so x = 0 falls left of it and is
  // clamped to 0, while x = 75 maps to 32 and is clamped to 31.
  const Case cases[] = {
      {50, 25, 100, 50, 32, FitMode::kStretch, {16, 16}},
      {100, 50, 100, 50, 32, FitMode::kStretch, {31, 31}},  // the far corner, kept inside
      {1, 1, 3, 3, 2, FitMode::kStretch, {1, 1}},           // 0.67 rounds up
      {3, 3, 8, 8, 4, FitMode::kStretch, {2, 2}},           // 1.5, a half, rounds up
      {0, 0, 100, 50, 32, FitMode::kContain, {0, 8}},       // below the top bar
      {100, 50, 100, 50, 32, FitMode::kContain, {31, 24}},
      {50, 25, 100, 50, 32, FitMode::kCover, {16, 16}},
      {0, 0, 100, 50, 32, FitMode::kCover, {0, 0}},   // cut off at the left
      {75, 0, 100, 50, 32, FitMode::kCover, {31, 0}},  // the square's right edge
      {1000, 1000, 16, 16, 16, FitMode::kStretch, {15, 15}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleHotspot(c.x, c.y, c.width, c.height, c.size, c.fit), c.expected)
        << c.x << "," << c.y << " in " << c.width << "x" << c.height << " at " << c.size;
  }
}

class IconKindsTest : public ::testing::Test {
 protected:
  std::string Picture(int32_t w, int32_t h) {
    const std::string path = dir.File("noise.png");
    EXPECT_TRUE(testing::WritePicture(Noise(w, h), path, "png"));
    return path;
  }
  TempDir dir;
  MessageRecorder recorder;
};

// On a decode failure it records a test failure and returns a 1x1 bitmap, so later comparisons
// fail instead of reading an empty optional; the ImagingSession stays alive across the decode
// call.
Bitmap DecodeBlock(std::span<const uint8_t> block) {
  const ImagingSession imaging;
  int32_t w = 0;
  int32_t h = 0;
  std::optional<Bitmap> picture =
      DecodeIconEntry(block.data(), static_cast<uint32_t>(block.size()), w, h);
  EXPECT_TRUE(picture);
  return picture ? std::move(*picture) : Bitmap(1, 1);
}

// Equal when the sizes match and the width * 4 bytes of every row match, alpha included.
bool SamePixels(const Bitmap& a, const Bitmap& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int32_t y = 0; y < a.height(); ++y) {
    if (std::memcmp(a.row(y), b.row(y), static_cast<std::size_t>(a.width()) * 4) != 0) {
      return false;
    }
  }
  return true;
}

// Every element holds the picture the icon's 32-bit entry of that size holds:
// the same renderer, only stored as PNG.
TEST_F(IconKindsTest, IcnsElementsHoldWhatTheIconHolds) {
  const std::string input = Picture(300, 200);
  IconOutputSettings ico;
  // With pngMinSize 1, every 32-bit entry of the icon is stored as PNG, as the .icns elements are.
  ico.pngMinSize = 1;
  ASSERT_TRUE(GenerateIconFile({input}, dir.File("a.ico"), kNoLines, {64, 32, 16}, ico));
  IconOutputSettings icns;
  icns.kind = IconFileKind::kIcns;
  // The sizes are unsorted and 32 appears twice; the type list below shows each size written once,
  // smallest first, with 32 and 64 each filling two element types.
  ASSERT_TRUE(GenerateIconFile({input}, dir.File("a.icns"), kNoLines, {16, 64, 32, 32}, icns));
  EXPECT_EQ(recorder.messages(), std::vector<RecordedMessage>{});

  const auto elements = ReadIcnsFile(ReadBytes(dir.File("a.icns")));
  ASSERT_TRUE(elements.has_value());
  std::vector<std::string> types;
  for (const IcnsElement& element : *elements) {
    types.push_back(element.type);
  }
  EXPECT_EQ(types, (std::vector<std::string>{"icp4", "icp5", "ic11", "icp6", "ic12"}));

  const std::optional<IcoFileImage> icon = ReadIcoFile(dir.File("a.ico"));
  ASSERT_TRUE(icon);
  // Elements are matched to entries by decoded width, so a size is compared under every element
  // type that holds it.
  for (uint32_t i = 0; i < icon->entryCount; ++i) {
    const Bitmap entry = DecodeBlock(*IconEntryBytes(*icon, i));
    for (const IcnsElement& element : *elements) {
      const Bitmap picture = DecodeBlock(element.data);
      if (picture.width() == entry.width()) {
        EXPECT_TRUE(SamePixels(picture, entry)) << element.type;
      }
    }
  }
}

TEST_F(IconKindsTest, IcnsWarnsOnceOfASmallPictureAndStillDrawsIt) {
  const std::string input = Picture(100, 60);
  IconOutputSettings icns;
  icns.kind = IconFileKind::kIcns;
  const std::string output = dir.File("small.icns");
  // The 100x60 picture is smaller than 1024, 512 and 128, yet only one warning comes, and it names
  // the largest size.
  ASSERT_TRUE(GenerateIconFile({input}, output, kNoLines, {1024, 512, 128, 64}, icns));
  EXPECT_EQ(recorder.messages(),
            (std::vector<RecordedMessage>{
                {"The picture is 100x60, smaller than the 1024 px image; it is drawn enlarged.",
                 MessageIcon::kWarning}}));
  const auto elements = ReadIcnsFile(ReadBytes(output));
  ASSERT_TRUE(elements.has_value());
  EXPECT_EQ(elements->back().type, "ic10");
  // The last element, ic10, decodes at 1024, so the enlarged image is still written.
  EXPECT_EQ(DecodeBlock(elements->back().data).width(), 1024);
}

TEST_F(IconKindsTest, IcnsRefusesWhatItCannotHoldAndWritesNothing) {
  const std::string input = Picture(64, 64);
  struct Case {
    std::vector<int32_t> sizes;
    std::vector<int32_t> depths;
    int32_t pngMinSize;
    const char* message;
  };
  // The first three cases break the PNG-only rule: depth 8, an extra depth 24, and pngMinSize 256,
  // which would leave the 64 px entry a bitmap. The last case fails on the 48 px size.
  const Case cases[] = {
      {{64}, {8}, 0, "An .icns file holds only 32-bit PNG images."},
      {{64}, {32, 24}, 0, "An .icns file holds only 32-bit PNG images."},
      {{64}, {32}, 256, "An .icns file holds only 32-bit PNG images."},
      {{64, 48}, {32}, 0, "An .icns file holds only 16, 32, 64, 128, 256, 512 and 1024 px images."},
  };
  for (const Case& c : cases) {
    // A recorder for each case, so each case sees only its own message.
    MessageRecorder local;
    IconOutputSettings icns;
    icns.kind = IconFileKind::kIcns;
    icns.depths = c.depths;
    icns.pngMinSize = c.pngMinSize;
    const std::string output = dir.File("refused.icns");
    EXPECT_FALSE(GenerateIconFile({input}, output, kNoLines, c.sizes, icns));
    EXPECT_EQ(local.messages(),
              (std::vector<RecordedMessage>{{c.message, MessageIcon::kError}}));
    // Nothing is written, not even an empty file.
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

// A cursor is the icon with every option applied, idType 2 and the scaled
// hotspot where the icon has planes and bit count.
TEST_F(IconKindsTest, CursorIsTheIconWithItsHotspot) {
  const std::string input = Picture(100, 50);
  IconOutputSettings settings;
  // Two depths give four entries, 32 bits then 4 bits for each size, which is the order of the
  // hotspots below.
  settings.depths = {32, 4};
  settings.pngMinSize = 32;
  settings.fit = FitMode::kContain;
  ASSERT_TRUE(GenerateIconFile({input}, dir.File("a.ico"), kNoLines, {32, 16}, settings));
  settings.kind = IconFileKind::kCur;
  // Hotspot (100, 0) is the picture's top-right corner. Contain adds a top bar of 8 px at size 32
  // and 4 px at size 16, and x lands on the far edge, clamped to 31 or 15.
  settings.hotspotX = 100;
  settings.hotspotY = 0;
  ASSERT_TRUE(GenerateIconFile({input}, dir.File("a.cur"), kNoLines, {32, 16}, settings));
  EXPECT_EQ(recorder.messages(), std::vector<RecordedMessage>{});

  std::vector<uint8_t> icon = ReadBytes(dir.File("a.ico"));
  const std::vector<uint8_t> cursor = ReadBytes(dir.File("a.cur"));
  ASSERT_EQ(icon.size(), cursor.size());
  const std::pair<int, int> hotspots[] = {{31, 8}, {31, 8}, {15, 4}, {15, 4}};
  // Turns the icon into the expected cursor: type 2 in the header and, in each 16-byte entry, the
  // hotspot's x and y as 16-bit words in place of planes and bit count.
  icon[2] = 2;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t e = 6 + 16 * i;
    icon[e + 4] = static_cast<uint8_t>(hotspots[i].first);
    icon[e + 5] = 0;
    icon[e + 6] = static_cast<uint8_t>(hotspots[i].second);
    icon[e + 7] = 0;
    // The hotspot also reads back through ReadCursorHotspot, entry by entry.
    const std::optional<CursorHotspot> read = ReadCursorHotspot(cursor, static_cast<uint32_t>(i));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->x, hotspots[i].first);
    EXPECT_EQ(read->y, hotspots[i].second);
  }
  EXPECT_EQ(cursor, icon);
}

}  // namespace
}  // namespace zelmor
