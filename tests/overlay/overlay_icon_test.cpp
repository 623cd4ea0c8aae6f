// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/overlay_icon.h"

#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lines/line_random.h"
#include "platform/files.h"
#include "tests/overlay/png_fixtures.h"
#include "tests/overlay/written_ico.h"
#include "tests/support/ico_builder.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_dir.h"

namespace zelmor {
namespace {

using testing::BitmapEntryBuilder;
using testing::IcoBuilder;
using testing::MessageRecorder;
using testing::RecordedMessage;
using testing::TempDir;
using testing::WrittenEntry;
using testing::WrittenIco;
using Bgra = std::array<uint8_t, 4>;

// COLORREF keeps red in the low byte and blue in bits 16-23, so this value is pure green. In the
// written blue, green, red, alpha pixels it shows up only in byte 1, which the line tests check.
constexpr COLORREF kGreenLines = 0x0000FF00;

// Runs the engine on `inputBytes` and returns the file it wrote.
struct OverlayRun {
  // Members are built in declaration order before this body runs, so the temp folder exists, both
  // paths are set and the recorder is already listening when the engine is called. A count range
  // of 0..0 draws no lines. The output is parsed only when the engine reports success; otherwise
  // `written` stays empty.
  explicit OverlayRun(const std::vector<uint8_t>& inputBytes, int32_t minCount = 0,
                      int32_t maxCount = 0, COLORREF color = kGreenLines) {
    testing::WriteBytes(input, inputBytes);
    ok = OverlayLinesOnIconFile(input, output, color, minCount, maxCount);
    if (ok) {
      written = testing::ParseIco(testing::ReadBytes(output));
    }
  }

  // Must stay the first member, because `input` and `output` are taken from it during
  // construction.
  TempDir dir;
  std::string input = dir.File("in.ico");
  std::string output = dir.File("out.ico");
  // Collects whatever the engine reports during the run; the success tests expect it to stay
  // empty.
  MessageRecorder recorder;
  bool ok = false;
  WrittenIco written;
};

// The state LineRandom reaches from `seed` after `draws` numbers.
uint32_t StateAfter(uint32_t seed, int draws) {
  // Reseeds the shared generator, so call this only after LineRandom::State() has been read from
  // the run under test, as the tests below do.
  LineRandom::Seed(seed);
  for (int i = 0; i < draws; ++i) {
    LineRandom::Next();
  }
  return LineRandom::State();
}

// A 24-bit picture with a different colour in every pixel and a scattered mask.
BitmapEntryBuilder Patterned24(int32_t width, int32_t height) {
  BitmapEntryBuilder builder(width, height, 24);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Builder values read as 0xRRGGBB. For 16 x 16, green is x*16+y and takes each value 0..255
      // once, so no two pixels match; red (y*7) and blue (x*3) both stay below 256. The mask sets
      // pixels such as (0,0), (5,0) and (3,1), where x+2y is a multiple of 5.
      builder.Pixel(x, y, static_cast<uint32_t>((x * 16 + y) << 8 | (y * 7) << 16 | x * 3));
      builder.Transparent(x, y, (x + 2 * y) % 5 == 0);
    }
  }
  return builder;
}

// Checks the BITMAPINFOHEADER the engine writes. It has size 40, a height doubled for the colour
// and AND halves, one plane, 32 bits, no compression and an image size equal to the colour half.
void ExpectBlockHeader(const WrittenEntry& entry, int32_t side) {
  const auto& b = entry.block;
  const uint32_t s = static_cast<uint32_t>(side);
  EXPECT_EQ(testing::GetU32(b, 0), 40u);
  EXPECT_EQ(testing::GetU32(b, 4), s);
  EXPECT_EQ(testing::GetU32(b, 8), 2 * s);
  EXPECT_EQ(testing::GetU16(b, 12), 1u);
  EXPECT_EQ(testing::GetU16(b, 14), 32u);
  EXPECT_EQ(testing::GetU32(b, 16), 0u);
  EXPECT_EQ(testing::GetU32(b, 20), 4 * s * s);
  // Offsets 24 to 39 hold the resolution and palette-count fields, all expected to be zero.
  for (std::size_t at = 24; at < 40; at += 4) {
    EXPECT_EQ(testing::GetU32(b, at), 0u) << "header offset " << at;
  }
  // The AND rows are padded to whole 4-byte words. For side 16 this gives 40 + 1024 + 4 * 16 =
  // 1128 bytes, and for side 256 it gives 40 + 262144 + 32 * 256 = 270376.
  EXPECT_EQ(entry.block.size(), 40 + 4 * s * s + (s + 31) / 32 * 4 * s);
}

TEST(OverlayLinesOnIconFile, DamagedMiddleEntryIsLeftOut) {
  // A stored height of 0 makes this 8 x 8 entry undecodable. It is dropped from the output without
  // any message, while its neighbours on both sides are kept.
  const auto damaged = BitmapEntryBuilder(8, 8, 24).StoredHeight(0).Build();
  OverlayRun run(IcoBuilder()
                     .Add(Patterned24(16, 16).Build())
                     .Add(damaged)
                     .Add(BitmapEntryBuilder(32, 32, 32).Build())
                     .Build());
  ASSERT_TRUE(run.ok);
  EXPECT_TRUE(run.recorder.messages().empty());
  const WrittenIco& ico = run.written;
  EXPECT_EQ(ico.reserved, 0);
  EXPECT_EQ(ico.type, 1);
  ASSERT_EQ(ico.entries.size(), 2u);
  const int32_t sides[] = {16, 32};
  // The first block starts right after the 6-byte file header and two 16-byte directory entries: 6
  // + 2 * 16 = 38. Each later block follows the previous one with no gap.
  uint32_t offset = 38;
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const WrittenEntry& e = ico.entries[i];
    EXPECT_EQ(e.width, sides[i]);
    EXPECT_EQ(e.height, sides[i]);
    // Each written entry is 32-bit with no palette, whatever depth it had in the input.
    EXPECT_EQ(e.colorCount, 0);
    EXPECT_EQ(e.reserved, 0);
    EXPECT_EQ(e.planes, 1);
    EXPECT_EQ(e.bitCount, 32);
    EXPECT_EQ(e.imageOffset, offset);
    ExpectBlockHeader(e, sides[i]);
    offset += e.bytesInRes;
  }
  EXPECT_EQ(ico.entries[0].bytesInRes, 1128u);
  // The file ends exactly at the last block, so nothing trails the images.
  EXPECT_EQ(testing::ReadBytes(run.output).size(), offset);
}

TEST(OverlayLinesOnIconFile, SizeComesFromTheImageNotTheDirectory) {
  struct Case {
    int32_t side;
    uint8_t directorySays;
    uint8_t written;
  };
  // The directory byte is ignored when reading. On writing, the byte is the decoded side cut to 8
  // bits, so 300 gives 300 - 256 = 44, and 256 gives 0, the ICO value for 256.
  const Case cases[] = {{32, 16, 32}, {32, 0, 32}, {16, 16, 16}, {300, 44, 44}, {256, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    testing::IcoEntry entry;
    entry.data = BitmapEntryBuilder(c.side, c.side, 1).Build();
    entry.width = entry.height = c.directorySays;
    OverlayRun run(IcoBuilder().Add(entry).Build());
    ASSERT_TRUE(run.ok);
    ASSERT_EQ(run.written.entries.size(), 1u);
    EXPECT_EQ(run.written.entries[0].width, c.written);
    EXPECT_EQ(run.written.entries[0].height, c.written);
    // The block header still records the full side, 300 in the fourth case, even where the
    // directory byte cannot.
    ExpectBlockHeader(run.written.entries[0], c.side);
  }
}

// With no lines, a 24-bit pixel keeps its colour bytes and gets alpha 255, or alpha 0 where its
// mask bit is set. Its colour is kept even under the mask.
TEST(OverlayLinesOnIconFile, WithoutLinesEveryPixelAndMaskBitIsKept) {
  BitmapEntryBuilder truecolour = Patterned24(16, 16);
  BitmapEntryBuilder alpha(16, 1, 32);
  // These values are 0xAARRGGBB: alpha 0x64 is 100 and 0xC8 is 200. Pixel 2 has alpha 200 but a
  // set mask bit.
  alpha.Pixel(0, 0, 0x64112233).Pixel(1, 0, 0xC8112233).Pixel(2, 0, 0xC8112233).Transparent(2, 0);
  OverlayRun run(IcoBuilder().Add(truecolour.Build()).Add(alpha.Build()).Build());
  ASSERT_TRUE(run.ok);
  ASSERT_EQ(run.written.entries.size(), 2u);

  const auto source = truecolour.Build();
  const WrittenEntry& out = run.written.entries[0];
  for (int32_t y = 0; y < 16; ++y) {
    const std::size_t row = truecolour.XorRowOffset(y);
    for (int32_t x = 0; x < 16; ++x) {
      // This is the same rule Patterned24 used to set the mask.
      const bool transparent = (x + 2 * y) % 5 == 0;
      const Bgra expected = {source[row + 3 * x], source[row + 3 * x + 1], source[row + 3 * x + 2],
                             static_cast<uint8_t>(transparent ? 0 : 255)};
      EXPECT_EQ(out.Pixel(x, y), expected) << x << ", " << y;
    }
  }
  // Same stride for a 16-pixel mask row in and out, spare bits 0 in both.
  EXPECT_EQ(out.Mask(), std::vector<uint8_t>(source.begin() + truecolour.AndStart(), source.end()));

  // Only 16 x 1 was stored, so the square's lower rows come out transparent.
  const WrittenEntry& thin = run.written.entries[1];
  // For this 32-bit input, the written mask bit follows an output alpha below 128, and a set input
  // mask bit forces alpha to 0 even where 200 was stored.
  EXPECT_EQ(thin.Pixel(0, 0), (Bgra{0x33, 0x22, 0x11, 100}));
  EXPECT_TRUE(thin.MaskBit(0, 0));  // alpha 100 is below 128
  EXPECT_EQ(thin.Pixel(1, 0), (Bgra{0x33, 0x22, 0x11, 200}));
  EXPECT_FALSE(thin.MaskBit(1, 0));
  EXPECT_EQ(thin.Pixel(2, 0), (Bgra{0x33, 0x22, 0x11, 0}));
  EXPECT_TRUE(thin.MaskBit(2, 0));
}

// qRgba(x, y, 255 - x, a) gives red x, green y and blue 255 - x. The written pixel is therefore
// {255 - x, y, x, a}, with the straight alpha kept and the mask bit set where alpha is below 128.
TEST(OverlayLinesOnIconFile, PngEntryBecomesA32BitBitmapEntry) {
  QImage image(256, 256, QImage::Format_ARGB32);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      image.setPixel(x, y, qRgba(x, y, 255 - x, (x + y) % 256));
    }
  }
  OverlayRun run(IcoBuilder().Add(testing::EncodePng(image)).Build());
  ASSERT_TRUE(run.ok);
  ASSERT_EQ(run.written.entries.size(), 1u);
  const WrittenEntry& e = run.written.entries[0];
  // A directory width of 0 stands for 256.
  EXPECT_EQ(e.width, 0);
  // This is 40 + 4 * 256 * 256 + 32 * 256 = 270376 bytes.
  EXPECT_EQ(e.bytesInRes, 270376u);
  ExpectBlockHeader(e, 256);
  for (const auto& [x, y] : {std::pair{0, 0}, {255, 0}, {0, 255}, {100, 27}, {200, 100}}) {
    const uint8_t a = static_cast<uint8_t>((x + y) % 256);
    EXPECT_EQ(e.Pixel(x, y), (Bgra{static_cast<uint8_t>(255 - x), static_cast<uint8_t>(y),
                                   static_cast<uint8_t>(x), a}))
        << x << ", " << y;
    EXPECT_EQ(e.MaskBit(x, y), a < 128) << x << ", " << y;
  }
}

TEST(OverlayLinesOnIconFile, TallEntryKeepsItsTopSquare) {
  BitmapEntryBuilder tall(16, 32, 24);
  // The 16 x 32 picture is cut to its top 16 x 16. Row 16 (blue) falls outside the square, while
  // rows 0 (red) and 15 (green) stay and are opaque.
  tall.Pixel(0, 0, 0xFF0000).Pixel(0, 15, 0x00FF00).Pixel(0, 16, 0x0000FF);
  OverlayRun run(IcoBuilder().Add(tall.Build()).Build());
  ASSERT_TRUE(run.ok);
  ASSERT_EQ(run.written.entries.size(), 1u);
  const WrittenEntry& e = run.written.entries[0];
  ExpectBlockHeader(e, 16);
  EXPECT_EQ(e.Pixel(0, 0), (Bgra{0, 0, 255, 255}));
  EXPECT_EQ(e.Pixel(0, 15), (Bgra{0, 255, 0, 255}));
}

TEST(OverlayLinesOnIconFile, WideEntryIsWrittenWholeOnATransparentSquare) {
  // Lines are drawn on the 32 x 4 picture, before it is set on the square.
  LineRandom::Seed(7);
  // Rows 0 and 3 are red and blue and rows 1 and 2 stay black, so any green found below can only
  // come from a line.
  BitmapEntryBuilder wide(32, 4, 24);
  for (int32_t x = 0; x < 32; ++x) {
    wide.Pixel(x, 0, 0xFF0000).Pixel(x, 3, 0x0000FF);
  }
  // Minimum and maximum of 5, so exactly five lines.
  OverlayRun run(IcoBuilder().Add(wide.Build()).Build(), 5, 5);
  ASSERT_TRUE(run.ok);
  ASSERT_EQ(run.written.entries.size(), 1u);
  const WrittenEntry& e = run.written.entries[0];
  EXPECT_EQ(e.width, 32);
  EXPECT_EQ(e.height, 32);
  ExpectBlockHeader(e, 32);
  // The square is 32 wide: 4 * 32 * 32 colour bytes plus 32 mask rows of 4 bytes each.
  EXPECT_EQ(e.bytesInRes, 40u + 4096 + 128);
  bool lineSeen = false;
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 32; ++x) {
      const Bgra p = e.Pixel(x, y);
      // Rows 4 and below lie outside the 32 x 4 picture. They are transparent black with the mask
      // bit set, and no line reaches them.
      if (y >= 4) {
        EXPECT_EQ(p, (Bgra{0, 0, 0, 0})) << x << ", " << y;
        EXPECT_TRUE(e.MaskBit(x, y)) << x << ", " << y;
      } else {
        EXPECT_EQ(p[3], 255) << x << ", " << y;
        lineSeen = lineSeen || p[1] > 0;
      }
    }
  }
  EXPECT_TRUE(lineSeen);
}

TEST(OverlayLinesOnIconFile, EntryWhoseSquarePassesTheImagingLimitIsSkipped) {
  // 16385 x 1 decodes in a few kilobytes, but its square would take more than
  // 1 GiB. It is skipped before any number is drawn for its lines.
  const uint32_t seed = 99;
  LineRandom::Seed(seed);
  OverlayRun run(IcoBuilder()
                     .Add(BitmapEntryBuilder(16385, 1, 1).Build())
                     .Add(BitmapEntryBuilder(2, 2, 24).Build())
                     .Build(),
                 3, 3);
  ASSERT_TRUE(run.ok);
  ASSERT_EQ(run.written.entries.size(), 1u);
  EXPECT_EQ(run.written.entries[0].width, 2);
  const uint32_t state = LineRandom::State();
  // The 2 x 2 entry alone draws 1 + 4 * 3 = 13 numbers, one for its count and four for each of its
  // three lines. Any draw made for the skipped entry would move the state past this.
  EXPECT_EQ(state, StateAfter(seed, 13));
}

TEST(OverlayLinesOnIconFile, EachEntryDrawsItsOwnCountOfNumbers) {
  struct Case {
    int32_t minCount;
    int32_t maxCount;
    int numbersPerEntry;
  };
  // One number for the count, four per line; none at all when no line can be
  // drawn.
  const Case cases[] = {{0, 0, 0}, {-2, 0, 0}, {3, 3, 13}, {5, 3, 21}};
  const auto input = IcoBuilder()
                         .Add(BitmapEntryBuilder(16, 16, 24).Build())
                         .Add(BitmapEntryBuilder(32, 8, 24).Build())
                         .Build();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.minCount) + ".." + std::to_string(c.maxCount));
    const uint32_t seed = 12345;
    // Reseeding in each case makes every case start from the same generator state.
    LineRandom::Seed(seed);
    OverlayRun run(input, c.minCount, c.maxCount);
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.written.entries.size(), 2u);
    const uint32_t state = LineRandom::State();
    // Both entries, 16 x 16 and 32 x 8, draw the same amount, hence the factor of 2.
    EXPECT_EQ(state, StateAfter(seed, 2 * c.numbersPerEntry));
  }
}

TEST(OverlayLinesOnIconFile, LinesAreDrawnInTheirColourOverTheImage) {
  const auto input = IcoBuilder().Add(BitmapEntryBuilder(32, 32, 24).Build()).Build();
  LineRandom::Seed(1);
  // Both runs use the same seed. The plain run draws no lines, so it shows the unchanged picture:
  // all black and opaque.
  OverlayRun plain(input, 0, 0);
  LineRandom::Seed(1);
  OverlayRun lined(input, 3, 3, kGreenLines);
  ASSERT_TRUE(plain.ok);
  ASSERT_TRUE(lined.ok);
  const WrittenEntry& before = plain.written.entries.at(0);
  const WrittenEntry& after = lined.written.entries.at(0);
  int changed = 0;
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 32; ++x) {
      const Bgra p = after.Pixel(x, y);
      EXPECT_EQ(before.Pixel(x, y), (Bgra{0, 0, 0, 255}));
      // Blue and red stay 0 and alpha stays 255 everywhere. So lined pixels differ from black only
      // in green, and none of them turns translucent.
      EXPECT_EQ(p[0], 0);
      EXPECT_EQ(p[2], 0);
      EXPECT_EQ(p[3], 255);
      changed += p[1] != 0;
    }
  }
  EXPECT_GT(changed, 0);
}

TEST(OverlayLinesOnIconFile, OutputMayBeTheInputItself) {
  const auto input = IcoBuilder().Add(Patterned24(16, 16).Build()).Build();
  // The reference run writes to a separate file using the default green. With no lines the colour
  // has no effect, so the in-place run with 255 must give the same bytes.
  OverlayRun reference(input);
  ASSERT_TRUE(reference.ok);

  TempDir dir;
  const std::string path = dir.File("in.ico");
  testing::WriteBytes(path, input);
  EXPECT_TRUE(OverlayLinesOnIconFile(path, path, 255, 0, 0));
  EXPECT_EQ(testing::ReadBytes(path), testing::ReadBytes(reference.output));
  // Only the input is left in the folder, so the in-place write leaves no extra file behind.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"in.ico"});
}

TEST(OverlayLinesOnIconFile, OutputThatCannotBeCreatedIsReported) {
  TempDir dir;
  const std::string input = dir.File("in.ico");
  testing::WriteBytes(input, IcoBuilder().Add(BitmapEntryBuilder(2, 2, 24).Build()).Build());
  MessageRecorder recorder;
  // The folder "missing" does not exist, so the output cannot be opened. The engine then returns
  // false and reports a single error message instead of throwing.
  EXPECT_FALSE(OverlayLinesOnIconFile(input, dir.File("missing/out.ico"), 255, 0, 0));
  EXPECT_EQ(recorder.messages(),
            (std::vector<RecordedMessage>{{"Failed to create output file.", MessageIcon::kError}}));
  // Nothing new is created in the temp folder.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"in.ico"});
}

// Sets an output fault for the guard's lifetime and clears it in the destructor. A failing
// assertion that leaves a test early therefore cannot carry the fault into later tests.
class OutputFaultGuard {
 public:
  explicit OutputFaultGuard(OutputFault fault) { SetOutputFaultForTesting(fault); }
  ~OutputFaultGuard() { SetOutputFaultForTesting(std::nullopt); }
};

TEST(OverlayLinesOnIconFile, FailedWriteLeavesEveryFileAsItWas) {
  struct Case {
    std::string name;
    std::string output;                            // name in the folder
    std::optional<std::vector<uint8_t>> existing;  // bytes already at the output
  };
  const auto input = IcoBuilder().Add(Patterned24(16, 16).Build()).Build();
  const Case cases[] = {
      {"new output", "out.ico", std::nullopt},
      {"existing output", "out.ico", std::vector<uint8_t>{'o', 'l', 'd'}},
      {"output is the input", "in.ico", std::nullopt},
  };
  for (const Case& c : cases) {
    // Failing at byte 0 covers a fault before any data is written; failing after 100 bytes covers
    // one partway through.
    for (const uint64_t failAfter : {uint64_t{0}, uint64_t{100}}) {
      SCOPED_TRACE(c.name + ", failing after " + std::to_string(failAfter) + " bytes");
      TempDir dir;
      testing::WriteBytes(dir.File("in.ico"), input);
      if (c.existing) {
        testing::WriteBytes(dir.File(c.output), *c.existing);
      }
      const std::vector<std::string> names = dir.List();
      // Declared before the recorder and the call, so the fault is in place for the whole write.
      // It is cleared at the end of each iteration.
      OutputFaultGuard fault({failAfter, FileError::Cause::kDiskFull});
      MessageRecorder recorder;
      try {
        // The write fault escapes as a FileError naming the output path, not as a message, so the
        // line after the call should never run.
        OverlayLinesOnIconFile(dir.File("in.ico"), dir.File(c.output), 255, 0, 0);
        ADD_FAILURE() << "no FileError";
      } catch (const FileError& error) {
        EXPECT_EQ(error.cause(), FileError::Cause::kDiskFull);
        EXPECT_EQ(error.path(), dir.File(c.output));
      }
      EXPECT_TRUE(recorder.messages().empty());
      // The listing matches the one taken before the run, so no partial or temporary file remains.
      // Existing output, including the input in the third case, keeps its old bytes.
      EXPECT_EQ(dir.List(), names);
      EXPECT_EQ(testing::ReadBytes(dir.File("in.ico")), input);
      if (c.existing) {
        EXPECT_EQ(testing::ReadBytes(dir.File(c.output)), *c.existing);
      }
    }
  }
}

}  // namespace
}  // namespace zelmor
