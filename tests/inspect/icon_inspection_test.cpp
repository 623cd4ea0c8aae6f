// SPDX-License-Identifier: GPL-3.0-or-later
// The inspector's findings, one small icon per fault: each must name exactly
// its own codes, on the right entries, and nothing else.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "decode/picture_file.h"
#include "inspect/icon_inspection.h"
#include "tests/inspect/inspect_fixtures.h"
#include "tests/support/ico_builder.h"

namespace zelmor {
namespace {

using testing::BitmapBlock;
using testing::Bytes;
using testing::FindingKey;
using testing::FindingsOf;
using testing::IcoBuilder;
using testing::IcoEntry;

// Builds an entry whose directory size, bit count and colour count are given outright, apart from
// the picture in data, so that mismatches can be staged. A width of 0 means 256.
IcoEntry Entry(Bytes data, uint8_t width, uint8_t height, uint16_t bits, uint8_t colours = 0) {
  IcoEntry entry;
  entry.data = std::move(data);
  entry.width = width;
  entry.height = height;
  entry.bitCount = bits;
  entry.colorCount = colours;
  return entry;
}

// The seed varies the block's pixels, so two entries of equal size and depth can still differ in
// content. The duplicate-entry case below expects the finding for seeds 0 and 1 alike.
IcoEntry Bmp16(uint32_t seed = 0) {
  return Entry(BitmapBlock(16, 16, 32, seed), 16, 16, 32);
}

// Copies the entry, applies change to the copy and returns it, so one field can be altered inline
// inside the braced case list.
template <typename F>
IcoEntry With(IcoEntry entry, F change) {
  change(entry);
  return entry;
}

// 16 x 16 with pixel (3, 2) masked and stored as `value`; palettes hold black
// at 0 and red at 1, and below 8 bits are 16 entries long, at 8 bits 2.
Bytes MaskedColour(uint16_t bits, uint32_t value) {
  testing::BitmapEntryBuilder block(16, 16, bits);
  if (bits <= 8) {
    // At 8 bits the palette holds only indices 0 and 1, so a stored index such as 200 points past
    // it. The fault cases expect no mask-colour finding there.
    std::vector<RGBQUAD> palette(bits == 8 ? 2 : 16, RGBQUAD{0, 0, 0, 0});
    palette[1] = {0, 0, 255, 0};
    block.Palette(palette);
  }
  // The pixel gets a colour and is also set in the AND mask, which is the pairing the mask-colour
  // checks look at.
  block.Pixel(3, 2, value).Transparent(3, 2);
  if (bits == 32 && value >> 24 == 0) {
    block.Transparent(0, 0);
  }
  return block.Build();
}

// resize cuts the bytes down to size; a larger size would pad with zero bytes instead.
Bytes Truncated(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

struct FaultCase {
  const char* name;
  Bytes file;
  std::vector<FindingKey> findings;
};

// gtest prints the parameter with this, so a failing case shows its name rather than raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

// Entry -1 marks a finding about the whole file, not about one entry.
const FindingKey kNo256{"no-256", -1};

std::vector<FaultCase> FaultCases() {
  const Bytes bmp16 = Bmp16().data;
  const uint32_t firstBlock16 = 6 + 16;  // after a directory of one entry
  // 6 + 2 * 16 = 38, where the first block of a two-entry file begins.
  const uint32_t secondOfTwo = 6 + 2 * 16;
  return {
      {"sound icon, largest first",
       IcoBuilder()
           .Add(Entry(testing::RgbaPng(256, 256), 0, 0, 32))
           .Add(Entry(BitmapBlock(48, 48, 32), 48, 48, 32))
           .Add(Entry(BitmapBlock(16, 16, 4), 16, 16, 4, 16))
           .Build(),
       {}},
      {"bitmaps without 256", IcoBuilder().Add(Bmp16()).Build(), {kNo256}},
      {"5 bytes", {0, 0, 1, 0, 1}, {{"not-an-icon", -1}}},
      // A cursor's planes and bit count hold its hotspot, and no size is asked of it.
      {"cursor", IcoBuilder().Type(2).Add(With(Bmp16(), [](IcoEntry& e) {
         // In an icon, planes 5 and bit count 9 would raise planes-not-one and bits-mismatch. The
         // empty expectation shows that neither is checked for idType 2.
         e.planes = 5;
         e.bitCount = 9;
       })).Build(),
       {}},
      {"type 3", IcoBuilder().Type(3).Add(Bmp16()).Build(), {{"not-an-icon", -1}}},
      {"no entries", IcoBuilder().Build(), {{"not-an-icon", -1}}},
      {"directory past the end",
       Truncated(IcoBuilder().Count(3).Add(Bmp16()).Build(), 6 + 47),
       {{"not-an-icon", -1}}},
      {"type 0 with idReserved 1",
       {1, 0, 0, 0, 1, 0},
       {{"not-an-icon", -1}, {"reserved-not-zero", -1}}},
      {"entry longer than the file",
       IcoBuilder().Add(With(Bmp16(), [](IcoEntry& e) { e.bytesInRes = 0xFFFFFFF0u; })).Build(),
       {{"entry-outside-file", 0}, kNo256}},
      {"entry past the end",
       IcoBuilder().Add(With(Bmp16(), [](IcoEntry& e) { e.imageOffset = 100000; })).Build(),
       {{"entry-outside-file", 0}, kNo256, {"unused-bytes", -1}}},
      {"neither PNG nor bitmap",
       IcoBuilder().Add(Entry(Bytes(39, 0x11), 16, 16, 32)).Build(),
       {{"entry-undecodable", 0}, kNo256}},
      {"PNG cut short",
       IcoBuilder().Add(Entry(Truncated(testing::RgbaPng(256, 256), 60), 0, 0, 32)).Build(),
       {{"entry-undecodable", 0}, kNo256}},
      {"two entries naming one block",
       IcoBuilder()
           .Add(Bmp16())
           .Add(With(Entry({}, 16, 16, 32),
                     [&](IcoEntry& e) {
                       // The second entry claims the first block's exact size at the first block's
                       // offset, 38. It therefore overlaps entry 0 and repeats its 16 x 16 32-bit
                       // picture.
                       e.bytesInRes = static_cast<uint32_t>(bmp16.size());
                       e.imageOffset = secondOfTwo;
                     }))
           .Build(),
       {{"entries-overlap", 1}, {"duplicate-entry", 1}, kNo256}},
      {"first block reaching into the second",
       IcoBuilder()
           .Add(With(Bmp16(),
                     [&](IcoEntry& e) { e.bytesInRes = static_cast<uint32_t>(bmp16.size() + 10); }))
           .Add(Entry(BitmapBlock(8, 8, 32), 8, 8, 32))
           .Build(),
       {{"entries-overlap", 1}, kNo256}},
      {"directory says 32x32 of 16x16",
       IcoBuilder().Add(Entry(bmp16, 32, 32, 32)).Build(),
       {{"size-mismatch", 0}, kNo256}},
      {"directory says 0 (256) of 16x16",
       IcoBuilder().Add(Entry(bmp16, 0, 16, 32)).Build(),
       {{"size-mismatch", 0}, kNo256}},
      {"RGB PNG",
       IcoBuilder().Add(Entry(testing::RgbPng(256, 256), 0, 0, 24)).Build(),
       {{"png-not-rgba", 0}}},
      {"palette PNG",
       IcoBuilder().Add(Entry(testing::PalettePng(256, 256), 0, 0, 8)).Build(),
       {{"png-not-rgba", 0}}},
      {"idReserved 1",
       IcoBuilder().Reserved(1).Add(Bmp16()).Build(),
       {{"reserved-not-zero", -1}, kNo256}},
      {"bReserved 3",
       IcoBuilder().Add(With(Bmp16(), [](IcoEntry& e) { e.reserved = 3; })).Build(),
       {{"reserved-not-zero", 0}, kNo256}},
      {"planes 0",
       IcoBuilder().Add(With(Bmp16(), [](IcoEntry& e) { e.planes = 0; })).Build(),
       {{"planes-not-one", 0}, kNo256}},
      {"planes 2",
       IcoBuilder().Add(With(Bmp16(), [](IcoEntry& e) { e.planes = 2; })).Build(),
       {{"planes-not-one", 0}, kNo256}},
      {"two 16x16 32-bit entries",
       IcoBuilder().Add(Bmp16(0)).Add(Bmp16(1)).Build(),
       {{"duplicate-entry", 1}, kNo256}},
      {"16x16 at two depths",
       IcoBuilder().Add(Bmp16()).Add(Entry(BitmapBlock(16, 16, 8), 16, 16, 8)).Build(),
       {kNo256}},
      {"16x8",
       IcoBuilder().Add(Entry(BitmapBlock(16, 8), 16, 8, 32)).Build(),
       {{"not-square", 0}, kNo256}},
      {"16x16 PNG",
       IcoBuilder().Add(Entry(testing::RgbaPng(16, 16), 16, 16, 32)).Build(),
       {{"png-small-entry", 0}, kNo256}},
      {"five 256x256 bitmaps, over 1 MiB",
       [] {
         // The pixels alone take 256 * 256 * 4 = 262,144 bytes per entry, so five take 1,310,720,
         // which is past 1,048,576. Equal size and depth make entries 1 to 4 duplicates of entry
         // 0, and no-256 is absent because 256 x 256 is present.
         IcoBuilder builder;
         for (uint32_t seed = 0; seed < 5; ++seed) {
           builder.Add(Entry(BitmapBlock(256, 256, 32, seed), 0, 0, 32));
         }
         return builder.Build();
       }(),
       {{"over-1mib", -1},
        {"duplicate-entry", 1},
        {"duplicate-entry", 2},
        {"duplicate-entry", 3},
        {"duplicate-entry", 4}}},
      {"16 before 32",
       IcoBuilder().Add(Bmp16()).Add(Entry(BitmapBlock(32, 32), 32, 32, 32)).Build(),
       {kNo256, {"ascending-order", 0}}},
      {"gap before the block",
       [&] {
         // Eight 0xEE bytes sit before the block inside the entry's data. The offset points at 22
         // + 8 = 30 and the size covers only the unpadded block, so those eight bytes are claimed
         // by no entry, hence unused-bytes.
         Bytes padded = bmp16;
         padded.insert(padded.begin(), 8, 0xEE);
         IcoEntry entry = Entry(padded, 16, 16, 32);
         entry.imageOffset = firstBlock16 + 8;
         entry.bytesInRes = static_cast<uint32_t>(bmp16.size());
         return IcoBuilder().Add(entry).Build();
       }(),
       {kNo256, {"unused-bytes", -1}}},
      {"bytes after the last block",
       IcoBuilder().Add(Bmp16()).Tail(Bytes(5, 0)).Build(),
       {kNo256, {"unused-bytes", -1}}},
      // What Windows draws of the mask and the colours.
      {"24-bit masked pixel in colour",
       IcoBuilder().Add(Entry(MaskedColour(24, 0x59089E), 16, 16, 24)).Build(),
       {{"mask-colour-not-black", 0}, kNo256}},
      {"8-bit masked pixel of a coloured palette entry",
       IcoBuilder().Add(Entry(MaskedColour(8, 1), 16, 16, 8)).Build(),
       {{"mask-colour-not-black", 0}, kNo256}},
      {"8-bit masked pixel past a short palette, so black",
       IcoBuilder().Add(Entry(MaskedColour(8, 200), 16, 16, 8)).Build(),
       {kNo256}},
      {"4-bit masked pixel of black entry 0",
       IcoBuilder().Add(Entry(MaskedColour(4, 0), 16, 16, 4, 16)).Build(),
       {kNo256}},
      {"32-bit masked pixel in colour, with alpha",
       IcoBuilder().Add(Entry(MaskedColour(32, 0x80FF0000), 16, 16, 32)).Build(),
       {kNo256}},
      {"32-bit with every alpha byte 0",
       IcoBuilder().Add(Entry(MaskedColour(32, 0x00FF0000), 16, 16, 32)).Build(),
       {{"alpha-all-zero", 0}, kNo256}},
  };
}

class InspectionFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(InspectionFault, NamesExactlyItsFindings) {
  // The findings are compared as a whole vector, so order, count and entry indices must all match.
  EXPECT_EQ(FindingsOf(GetParam().file), GetParam().findings);
}

INSTANTIATE_TEST_SUITE_P(Inspect, InspectionFault, ::testing::ValuesIn(FaultCases()));

// What bColorCount and wBitCount must hold for each depth: the palette's
// length below 8 bits, 0 from 8 bits up (256 does not fit the byte); a bit
// count of 0 or the picture's own.
struct DepthCase {
  // Bit depth the block is actually built at.
  uint16_t pictureBits;
  // wBitCount as written in the directory.
  uint16_t directoryBits;
  // bColorCount as written in the directory.
  uint8_t colours;
  // Whether bits-mismatch is expected.
  bool mismatch;
};

TEST(InspectionBits, ColourCountAndBitCountAgreeOnlyAsWritersMeanThem) {
  // A 4-bit picture with directory bits 0 and 16 colours passes, since a bit count of 0 is
  // allowed. An 8-bit picture with 255 colours fails, because from 8 bits up the count must be 0,
  // and a 32-bit picture with 16 colours fails for the same reason.
  const DepthCase cases[] = {
      {1, 1, 2, false},   {1, 1, 0, true},    {2, 2, 4, false},  {4, 4, 16, false},
      {4, 4, 0, true},    {4, 0, 16, false},  {8, 8, 0, false},  {8, 8, 255, true},
      {16, 16, 0, false}, {24, 24, 0, false}, {24, 32, 0, true}, {32, 0, 0, false},
      {32, 24, 0, true},  {32, 32, 16, true},
  };
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pictureBits << "-bit picture, directory bits "
                                      << c.directoryBits << ", colours " << int{c.colours});
    const Bytes file =
        IcoBuilder()
            .Add(Entry(BitmapBlock(16, 16, c.pictureBits), 16, 16, c.directoryBits, c.colours))
            .Build();
    // The expected order puts bits-mismatch before no-256, and the comparison is ordered.
    std::vector<FindingKey> expected;
    if (c.mismatch) {
      expected.push_back({"bits-mismatch", 0});
    }
    expected.push_back(kNo256);
    EXPECT_EQ(FindingsOf(file), expected);
  }
}

TEST(InspectionMaskColours, MessagesNameTheCountAndTheFirstPixel) {
  testing::BitmapEntryBuilder block(16, 16, 24);
  // Two masked pixels carry colour, so the message counts 2 and names the first at 3,2. The value
  // 0x59089E reads as 89,8,158 in decimal.
  block.Pixel(3, 2, 0x59089E).Transparent(3, 2).Pixel(9, 5, 0x010000).Transparent(9, 5);
  block.Pixel(4, 2, 0x59089E);  // opaque: no matter
  const ImagingSession imaging;
  const IconInspection inspection =
      InspectIcon(IcoBuilder().Add(Entry(block.Build(), 16, 16, 24)).Build());
  ASSERT_FALSE(inspection.findings.empty());
  EXPECT_EQ(inspection.findings[0].message,
            "entry 0: 2 masked pixel(s) of the 24-bit image are not black, the first at 3,2 "
            "(89,8,158); Windows shows them as an inverted fringe");
  // A 4 x 4 block with no pixel set has every alpha byte 0, as the expected message states.
  const IconInspection empty = InspectIcon(
      IcoBuilder().Add(Entry(testing::BitmapEntryBuilder(4, 4, 32).Build(), 4, 4, 32)).Build());
  ASSERT_FALSE(empty.findings.empty());
  EXPECT_EQ(empty.findings[0].message,
            "entry 0: every alpha byte of the 32-bit image is 0, so consumers fall back to the "
            "AND mask");
}

TEST(InspectionRecord, HoldsThePicturesSizeBesideTheDirectorysFields) {
  const Bytes png = testing::RgbaPng(256, 256);
  // Entry 0 is a 256 x 256 PNG with directory size 0. Entry 1 is 39 bytes of 0x11, which decode as
  // neither PNG nor bitmap, and its directory fields are deliberately odd.
  const Bytes file =
      IcoBuilder()
          .Add(Entry(png, 0, 0, 32))
          .Add(With(Entry(Bytes(39, 0x11), 20, 30, 8, 7), [](IcoEntry& e) { e.planes = 3; }))
          .Build();
  const ImagingSession imaging;
  const IconInspection inspection = InspectIcon(file);
  EXPECT_EQ(inspection.bytes, file.size());
  EXPECT_EQ(inspection.type, 1);
  EXPECT_EQ(inspection.count, 2);
  ASSERT_EQ(inspection.entries.size(), 2u);
  const InspectedEntry& first = inspection.entries[0];
  // The picture's own size, read from the PNG.
  EXPECT_EQ(first.width, 256);
  EXPECT_EQ(first.height, 256);
  EXPECT_EQ(first.bits, 32);
  EXPECT_TRUE(first.png);
  EXPECT_EQ(first.directory.width, 0) << "the directory keeps its 0";
  EXPECT_EQ(first.directory.bytesInRes, png.size());
  // Two 16-byte directory entries after the 6-byte header put the first block at 38.
  EXPECT_EQ(first.directory.imageOffset, 6u + 32u);
  const InspectedEntry& second = inspection.entries[1];
  // Nothing decodes from entry 1, so its width, height and bits are all empty, while its directory
  // fields are kept as written.
  EXPECT_FALSE(second.width || second.height || second.bits);
  EXPECT_FALSE(second.png);
  EXPECT_EQ(second.directory.width, 20);
  EXPECT_EQ(second.directory.height, 30);
  EXPECT_EQ(second.directory.colorCount, 7);
  EXPECT_EQ(second.directory.planes, 3);
  EXPECT_EQ(second.directory.bitCount, 8);
  // The undecodable entry makes the inspection count as an error.
  EXPECT_TRUE(inspection.HasError());
  for (const Finding& finding : inspection.findings) {
    // Each finding tied to an entry must begin with "entry N: ". rfind from position 0 works as a
    // prefix test.
    if (finding.entry) {
      EXPECT_EQ(finding.message.rfind("entry " + std::to_string(*finding.entry) + ": ", 0), 0u)
          << finding.message;
    }
  }
}

}  // namespace
}  // namespace zelmor
