// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged and hostile ICO files through the overlay engine, lines on. Each
// run happens in a child process: whatever the file, the engine must report
// the defined message (or skip the entry silently), leave no output behind,
// and keep its peak memory within the imaging limit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "decode/picture_file.h"
#include "lines/line_random.h"
#include "overlay/decode_icon_entry.h"
#include "overlay/overlay_icon.h"
#include "tests/badinput/bad_files.h"
#include "tests/badinput/isolated_run.h"
#include "tests/support/ico_builder.h"
#include "tests/support/picture_writer.h"
#include "tests/support/temp_dir.h"

namespace zelmor {
namespace {

using testing::BitmapEntryBuilder;
using testing::DibHeader;
using testing::GetU32;
using testing::IcoBuilder;
using testing::IcoEntry;
using testing::IsolatedOutcome;
using testing::PeakGrowthLimit;
using testing::RecordedMessage;
using testing::RunIsolated;
using testing::TempDir;
using testing::WriteBytes;

using Bytes = std::vector<uint8_t>;

// Only the line colour given to the overlay engine. These tests check messages, files, memory and,
// in the odd-entry cases, pixels drawn with zero lines, so the colour itself never matters.
constexpr COLORREF kLineColour = 0x00FF00;

// Seeds LineRandom with 7 inside the child before each call, so the lines drawn are the same on
// every run of a case. The lambda captures by reference, which is enough because RunIsolated runs
// it before returning.
IsolatedOutcome Overlay(const std::string& input, const std::string& output, int32_t minLines,
                        int32_t maxLines) {
  return RunIsolated([&] {
    LineRandom::Seed(7);
    return OverlayLinesOnIconFile(input, output, kLineColour, minLines, maxLines);
  });
}

// The shift by 20 turns bytes into MiB for the message. For example, 1610612736 bytes of growth
// prints as 1536.
void ExpectWithinMemory(const IsolatedOutcome& outcome) {
  EXPECT_LT(outcome.peakGrowthBytes, PeakGrowthLimit())
      << "peak memory grew by " << (outcome.peakGrowthBytes >> 20) << " MiB";
}

// Takes `a` by value and appends `b` to that copy, so callers can pass temporaries or reuse a
// vector.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A sound 4 x 4 entry whose top-left pixel is 0xFF112233.
Bytes GoodBlock() {
  return BitmapEntryBuilder(4, 4, 32).Pixel(0, 0, 0xFF112233).Build();
}

// Directory entries for the builder.
IcoEntry Block(Bytes data) {
  IcoEntry entry;
  entry.data = std::move(data);
  return entry;
}

// The block in its place, with a directory size of its own.
IcoEntry Sized(Bytes data, std::size_t bytesInRes) {
  IcoEntry entry = Block(std::move(data));
  // The narrowing cast is harmless here because every caller passes a size of a few dozen bytes at
  // most.
  entry.bytesInRes = static_cast<uint32_t>(bytesInRes);
  return entry;
}

// The block placed anywhere, even outside the file.
IcoEntry Located(Bytes data, uint32_t bytesInRes, uint32_t imageOffset) {
  IcoEntry entry = Sized(std::move(data), bytesInRes);
  entry.imageOffset = imageOffset;
  return entry;
}

// --- Faults of the file as a whole: the defined message, nothing written. ---

struct ReadingFailure {
  // Serves as both the printed parameter and the gtest test name, so it must stay alphanumeric and
  // unique within the suite.
  const char* name;
  // Makes the input at the given path (or leaves it missing).
  std::function<void(const std::string&)> make;
  // The one message the run must record; any extra or missing message fails the test.
  RecordedMessage message;
};

// Without this overload, gtest would print the parameter as raw bytes of the struct, including its
// std::function.
void PrintTo(const ReadingFailure& c, std::ostream* os) {
  *os << c.name;
}

// Captures `bytes` by value, so each case owns its file contents from instantiation until its test
// writes them.
std::function<void(const std::string&)> FileOf(Bytes bytes) {
  return [bytes](const std::string& path) { WriteBytes(path, bytes); };
}

const RecordedMessage kTooSmall{"Invalid ICO file (too small).", MessageIcon::kError};
const RecordedMessage kNotIco{"Not a valid ICO file.", MessageIcon::kError};
const RecordedMessage kTruncatedDirectory{"Invalid ICO file (truncated directory).",
                                          MessageIcon::kError};
const RecordedMessage kCannotOpen{"Failed to open input ICO file.", MessageIcon::kError};

// 65535 directory entries, all naming the same 39-byte block.
Bytes MaxEntriesAllDamaged() {
  // The first entry gets a 39-byte block, one byte short of the 40-byte header that
  // TooSmallForAHeader shows is rejected. Each later entry points to offset 6 + 16 × 65535 =
  // 1048566, which is the end of a full directory and the place where that first block is expected
  // to start. So 65535 entries all fail to decode and the whole directory has to be walked.
  IcoBuilder builder;
  builder.Add(Bytes(39, 0x11));
  for (int i = 1; i < 0xFFFF; ++i) {
    builder.Add(Located({}, 39, 6 + 16 * 0xFFFF));
  }
  return builder.Build();
}

class IcoReadingFailure : public ::testing::TestWithParam<ReadingFailure> {};

TEST_P(IcoReadingFailure, ReportsItsMessageAndWritesNothing) {
  const ReadingFailure& c = GetParam();
  TempDir dir;
  const std::string input = dir.File("input.ico");
  c.make(input);
  // chmod 0 does not stop a privileged user, and access() then still reports the file as readable.
  // In that case the test is skipped rather than failing on a message it cannot provoke.
  if (std::string(c.name) == "Unreadable" && access(input.c_str(), R_OK) == 0) {
    GTEST_SKIP() << "permissions do not stop this user from reading";
  }
  // For the Missing case this listing is empty, and for Directory it holds only the directory made
  // at `input`.
  const auto before = dir.List();
  const IsolatedOutcome outcome = Overlay(input, dir.File("output.ico"), 1, 3);
  // An abnormal end leaves result and messages at their defaults, so nothing after this line would
  // mean anything.
  ASSERT_EQ(outcome.abnormalEnd, "");
  EXPECT_FALSE(outcome.result);
  EXPECT_EQ(outcome.messages, std::vector<RecordedMessage>{c.message});
  EXPECT_EQ(dir.List(), before) << "an output or temporary file was left";
  ExpectWithinMemory(outcome);
}

// The error cases fail on sizes and counts. Five bytes cannot hold the 6-byte header. Types 0, 2
// and 0xFFFF are all refused. A count of zero gives a warning rather than an error. Two entries
// need 6 + 32 = 38 bytes but get 30. One entry needs 22 bytes but gets 21. A count forced to 65535
// needs a 1048566-byte directory, and the file holds far less.
INSTANTIATE_TEST_SUITE_P(
    BadInput, IcoReadingFailure,
    ::testing::Values(
        ReadingFailure{
            "Missing", [](const std::string&) {}, {"File does not exist.", MessageIcon::kError}},
        ReadingFailure{"Directory", [](const std::string& path) { ::mkdir(path.c_str(), 0700); },
                       kCannotOpen},
        ReadingFailure{"Unreadable",
                       [](const std::string& path) {
                         // A sound one-entry icon is written first, so the only thing that can
                         // fail is the permission set by chmod 0.
                         WriteBytes(path, IcoBuilder().Add(GoodBlock()).Build());
                         ::chmod(path.c_str(), 0);
                       },
                       kCannotOpen},
        ReadingFailure{"ZeroBytes", FileOf({}), kTooSmall},
        ReadingFailure{"FiveBytes", FileOf({0, 0, 1, 0, 1}), kTooSmall},
        ReadingFailure{"CursorType", FileOf(IcoBuilder().Type(2).Add(GoodBlock()).Build()),
                       kNotIco},
        ReadingFailure{"TypeZero", FileOf(IcoBuilder().Type(0).Add(GoodBlock()).Build()), kNotIco},
        ReadingFailure{"TypeMax", FileOf(IcoBuilder().Type(0xFFFF).Add(GoodBlock()).Build()),
                       kNotIco},
        ReadingFailure{"NoEntries",
                       FileOf({0, 0, 1, 0, 0, 0}),
                       {"ICO file contains no icons.", MessageIcon::kWarning}},
        ReadingFailure{"TwoEntriesIn30Bytes", FileOf(Concat({0, 0, 1, 0, 2, 0}, Bytes(24, 0))),
                       kTruncatedDirectory},
        ReadingFailure{"MaxEntriesInAShortFile",
                       FileOf(IcoBuilder().Count(0xFFFF).Add(GoodBlock()).Build()),
                       kTruncatedDirectory},
        ReadingFailure{"DirectoryOneByteShort", FileOf(Concat({0, 0, 1, 0, 1, 0}, Bytes(15, 0))),
                       kTruncatedDirectory},
        ReadingFailure{"MaxEntriesAllDamaged",
                       FileOf(MaxEntriesAllDamaged()),
                       {"No valid icon entries found in ICO file.", MessageIcon::kWarning}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Faults of one entry: skipped without a word. ---

struct EntryFault {
  const char* name;
  IcoEntry entry;
};

void PrintTo(const EntryFault& c, std::ostream* os) {
  *os << c.name;
}

class IcoEntryFault : public ::testing::TestWithParam<EntryFault> {};

// The damaged entry is the only one, so skipping it leaves nothing to write. The single warning
// follows and no output file appears.
TEST_P(IcoEntryFault, AloneLeavesNoValidEntry) {
  TempDir dir;
  const std::string input = dir.File("input.ico");
  WriteBytes(input, IcoBuilder().Add(GetParam().entry).Build());
  const IsolatedOutcome outcome = Overlay(input, dir.File("output.ico"), 1, 3);
  ASSERT_EQ(outcome.abnormalEnd, "");
  EXPECT_FALSE(outcome.result);
  EXPECT_EQ(outcome.messages,
            (std::vector<RecordedMessage>{
                {"No valid icon entries found in ICO file.", MessageIcon::kWarning}}));
  // Only the input file may remain; no output file and no temporary file.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"input.ico"});
  ExpectWithinMemory(outcome);
}

// A sound 4 × 4 entry comes first, so the run must succeed and write only that entry.
TEST_P(IcoEntryFault, BesideASoundEntryIsSkippedSilently) {
  TempDir dir;
  const std::string input = dir.File("input.ico");
  const std::string output = dir.File("output.ico");
  // The damaged entry comes last, so that faults at the end of the file stay there.
  WriteBytes(input, IcoBuilder().Add(GoodBlock()).Add(GetParam().entry).Build());
  const IsolatedOutcome outcome = Overlay(input, output, 1, 3);
  ASSERT_EQ(outcome.abnormalEnd, "");
  EXPECT_TRUE(outcome.result);
  // No message at all: the damaged entry is dropped silently, with no warning either.
  EXPECT_EQ(outcome.messages, std::vector<RecordedMessage>{});
  const Bytes written = testing::ReadBytes(output);
  // 22 bytes is the 6-byte header plus one 16-byte directory entry, the least needed to read the
  // count at offset 4 and the first width at offset 6.
  ASSERT_GE(written.size(), 22u);
  EXPECT_EQ(testing::GetU16(written, 4), 1) << "only the sound entry is written";
  // Byte 6 is the width of the first directory entry. A value of 4 shows the entry kept is the
  // GoodBlock one and not a damaged one, several of which declare width 16.
  EXPECT_EQ(written[6], 4) << "and it is the 4 x 4 one";
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"input.ico", "output.ico"}));
  ExpectWithinMemory(outcome);
}

// Signature and IHDR chunk of a sound PNG, and nothing more.
Bytes PngCutAfterItsHeader() {
  // An 8-byte signature plus the IHDR chunk (4 length, 4 type, 13 data, 4 CRC) is 33 bytes.
  // Cutting the PNG to that length keeps a sound header and no image data.
  Bytes png = testing::PngDeclaring(3, 3);
  png.resize(33);
  return png;
}

// A 32-bit 16 x 16 block with its last XOR byte missing.
Bytes XorOneByteShort() {
  Bytes block = BitmapEntryBuilder(16, 16, 32).Build();
  // Keeps 40 + 1024 − 1 = 1063 bytes: the header and all but the last colour byte. Anything the
  // builder put after the colour bytes is dropped too.
  block.resize(40 + 16 * 16 * 4 - 1);
  return block;
}

// The cases cover these faults. 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, and 22 + 0xFFFFFFFF
// wraps to 21; either sum would land inside the file. 65536 × 65536 pixels is 2³² (the declared
// height is doubled). 16385 × 16384 pixels passes 16384², the imaging limit, which is 1 GiB at 4
// bytes per pixel. A count of 0xFFFFFFFF palette entries times 4 bytes overflows 32-bit offsets.
// 300 entries × 4 bytes fill all 1200 data bytes, which leaves none for pixels.
INSTANTIATE_TEST_SUITE_P(
    BadInput, IcoEntryFault,
    ::testing::Values(
        // Where the block lies.
        EntryFault{"OffsetPlusSizeWrapsAt32Bits", Located(GoodBlock(), 0x20, 0xFFFFFFF0)},
        EntryFault{"SizeWrapsFromASoundOffset", Located(GoodBlock(), 0xFFFFFFFF, 22)},
        EntryFault{"OffsetPastTheEnd", Located({}, 40, 0x00100000)},
        EntryFault{"EndsOneBytePastTheFile", Sized(GoodBlock(), GoodBlock().size() + 1)},
        EntryFault{"ZeroSize", Sized(GoodBlock(), 0)},
        EntryFault{"TooSmallForAHeader", Block(Bytes(39, 0))},
        // PNG blocks.
        EntryFault{"PngSignatureThenGarbage",
                   Block(Concat({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, Bytes(60, 0x5A)))},
        EntryFault{"PngDeclaring65535Square", Block(testing::PngDeclaring(65535, 65535))},
        EntryFault{"PngJustPastTheImagingLimit", Block(testing::PngDeclaring(16384, 16385))},
        EntryFault{"PngAtTheImagingLimitWithoutData", Block(testing::PngDeclaring(16384, 16384))},
        EntryFault{"PngCutAfterItsHeader", Block(PngCutAfterItsHeader())},
        // Bitmap geometry.
        EntryFault{"NegativeHeight", Block(Concat(DibHeader(16, -32, 32), Bytes(1200, 0)))},
        EntryFault{"HeightZero", Block(Concat(DibHeader(16, 0, 32), Bytes(1200, 0)))},
        EntryFault{"HeightOne", Block(Concat(DibHeader(16, 1, 32), Bytes(1200, 0)))},
        EntryFault{"NegativeWidth", Block(Concat(DibHeader(-16, 32, 32), Bytes(1200, 0)))},
        EntryFault{"HugeSidesTinyData",
                   Block(Concat(DibHeader(0x7FFFFFFF, 0x7FFFFFFE, 32), Bytes(8, 0)))},
        EntryFault{"PixelCountPast32Bits",
                   Block(Concat(DibHeader(65536, 2 * 65536, 1), Bytes(64, 0)))},
        EntryFault{"PastTheImagingLimitAt1Bit",
                   Block(Concat(DibHeader(16385, 2 * 16384, 1), Bytes(64, 0)))},
        EntryFault{"XorOneByteShort", Block(XorOneByteShort())},
        // Depths and palettes.
        EntryFault{"BitCount0", Block(Concat(DibHeader(16, 32, 0), Bytes(1200, 0)))},
        EntryFault{"BitCount65535TooShort",
                   Block(Concat(DibHeader(16, 32, 65535), Bytes(1200, 0)))},
        EntryFault{"PaletteCountPast32BitOffsets",
                   Block(Concat(DibHeader(4, 8, 8, 0xFFFFFFFF), Bytes(1200, 0)))},
        EntryFault{"PalettePastTheBlock", Block(Concat(DibHeader(4, 8, 8, 300), Bytes(1200, 0)))}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Odd entries that still decode, to defined pixels. ---

struct OddEntry {
  const char* name;
  Bytes block;
  int32_t side;          // of the written entry
  // Compared with what DecodeIconEntry makes of the entry the engine wrote, not of the input
  // block.
  uint32_t topLeftArgb;  // its decoded top-left pixel, lines off
};

void PrintTo(const OddEntry& c, std::ostream* os) {
  *os << c.name;
}

class IcoOddEntry : public ::testing::TestWithParam<OddEntry> {};

TEST_P(IcoOddEntry, DecodesToDefinedPixels) {
  const OddEntry& c = GetParam();
  TempDir dir;
  const std::string input = dir.File("input.ico");
  const std::string output = dir.File("output.ico");
  WriteBytes(input, IcoBuilder().Add(c.block).Build());
  // Minimum and maximum are both 0 lines, so no line can change the top-left pixel being compared.
  const IsolatedOutcome outcome = Overlay(input, output, 0, 0);
  ASSERT_EQ(outcome.abnormalEnd, "");
  ASSERT_TRUE(outcome.result);
  EXPECT_EQ(outcome.messages, std::vector<RecordedMessage>{});
  ExpectWithinMemory(outcome);

  const Bytes written = testing::ReadBytes(output);
  ASSERT_GE(written.size(), 22u);
  ASSERT_EQ(testing::GetU16(written, 4), 1);
  // Offsets 14 and 18 are the size and offset fields of the first directory entry, which starts at
  // byte 6.
  const uint32_t size = GetU32(written, 14);
  const uint32_t offset = GetU32(written, 18);
  // The sum is done in 64 bits so that a bogus size and offset cannot wrap around and match the
  // file length by accident.
  ASSERT_EQ(offset + uint64_t{size}, written.size());
  // Held for the whole decode, as ExpectCompleteIcon also does around DecodeIconEntry.
  const ImagingSession imaging;
  int32_t width = 0;
  int32_t height = 0;
  const std::optional<Bitmap> picture =
      DecodeIconEntry(written.data() + offset, size, width, height);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(width, c.side);
  EXPECT_EQ(height, c.side);
  EXPECT_EQ(testing::PixelAt(*picture, 0, 0), c.topLeftArgb);
}

Bytes IndexPastPalette(uint16_t bitCount, uint32_t clrUsed, uint32_t index) {
  // RGBQUAD stores blue, green, red, then reserved, so {200, 150, 100, 0} decodes to 0xFF6496C8.
  // That is the value IndexInsideAShortPalette expects for index 3.
  std::vector<RGBQUAD> palette(clrUsed, RGBQUAD{200, 150, 100, 0});
  return BitmapEntryBuilder(4, 4, bitCount)
      .ClrUsed(clrUsed)
      .Palette(palette)
      .Pixel(0, 0, index)
      .Build();
}

// For an 8 × 8 entry, each mask row of 8 bits pads to 4 bytes, so the 8 rows take 8 × 4 = 32
// bytes, the amount MaskCutOff removes.
Bytes WithoutItsMask(Bytes block, std::size_t maskBytes) {
  block.resize(block.size() - maskBytes);
  return block;
}

// Indices past the palette and depths of 2 and 65535 decode to opaque black. With the mask cut
// off, the pixel marked transparent stays opaque at 0xFF445566. A 3 × 9 entry keeps its alpha of
// 0x80 and is written with a side of 3, and a 9 × 3 entry with a side of 9.
INSTANTIATE_TEST_SUITE_P(
    BadInput, IcoOddEntry,
    ::testing::Values(
        OddEntry{"Index200WithA16ColourPalette", IndexPastPalette(8, 16, 200), 4, 0xFF000000},
        OddEntry{"Index15WithA2ColourPalette", IndexPastPalette(4, 2, 15), 4, 0xFF000000},
        OddEntry{"IndexInsideAShortPalette", IndexPastPalette(8, 16, 3), 4, 0xFF6496C8},
        OddEntry{"BitCount2", BitmapEntryBuilder(5, 5, 2).Pixel(0, 0, 3).Build(), 5, 0xFF000000},
        OddEntry{"BitCount65535InOnePixel", BitmapEntryBuilder(1, 1, 65535).Build(), 1, 0xFF000000},
        OddEntry{"MaskCutOff",
                 WithoutItsMask(
                     BitmapEntryBuilder(8, 8, 24).Pixel(0, 0, 0x445566).Transparent(0, 0).Build(),
                     8 * 4),
                 8, 0xFF445566},
        OddEntry{"TallerThanWide", BitmapEntryBuilder(3, 9, 32).Pixel(0, 0, 0x80102030).Build(), 3,
                 0x80102030},
        OddEntry{"WiderThanTall", BitmapEntryBuilder(9, 3, 32).Pixel(0, 0, 0xFF102030).Build(), 9,
                 0xFF102030}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelmor
