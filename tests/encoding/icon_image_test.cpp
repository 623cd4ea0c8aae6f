// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoding/icon_image.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>
#include <random>
#include <stdexcept>
#include <vector>

#include "encoding/palette.h"
#include "tests/encoding/bgra_picture.h"

namespace zelmor {
namespace {

using test::BgraPicture;
using ::testing::ElementsAreArray;

// The four bit depths the encoder is tested at. StrideTest pairs them by position with the xor
// strides of each StrideCase, so this order must match the order of those fields.
constexpr int kDepths[] = {4, 8, 24, 32};

// Copies stored row r out of a buffer of back-to-back rows of stride bytes each. r counts in
// storage order, where row 0 holds the picture's bottom row. No bound is checked, so the caller
// must keep (r + 1) * stride within the buffer.
std::vector<uint8_t> StoredRow(const std::vector<uint8_t>& rows, uint32_t stride, int32_t r) {
  const auto begin = rows.begin() + static_cast<std::ptrdiff_t>(r) * stride;
  return std::vector<uint8_t>(begin, begin + stride);
}

// Fills a square picture from a Mersenne Twister seeded with seed, one 32-bit draw per pixel. Each
// draw is split into red (low byte), green, blue and alpha (high byte). The draws never depend on
// padding, so the same size and seed give the same pixels at any row padding, which
// WideStrideGivesTheSameImageAsATightOne relies on.
BgraPicture RandomPicture(int32_t size, int32_t padding, uint32_t seed) {
  BgraPicture picture(size, padding);
  std::mt19937 random(seed);
  for (int32_t y = 0; y < size; ++y) {
    for (int32_t x = 0; x < size; ++x) {
      const uint32_t v = random();
      picture.Set(x, y, v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
    }
  }
  return picture;
}

// Expected row lengths in bytes for a square of side size: the colour rows at 4, 8, 24 and 32
// bits, then the one-bit mask rows. Each is the row's bit count rounded up to whole 4-byte words.
// For size 33 at 4 bits, 132 bits make 16.5 bytes, rounded up to 20. The mask's 33 bits take 5
// bytes, rounded up to 8.
struct StrideCase {
  int32_t size;
  uint32_t xor4, xor8, xor24, xor32, mask;
};

// Gives gtest a short label for a case in failure messages instead of a byte dump.
void PrintTo(const StrideCase& c, std::ostream* os) {
  *os << "size " << c.size;
}

class StrideTest : public ::testing::TestWithParam<StrideCase> {};

// Besides the stride formulas, checks that each encoded buffer is exactly stride times height
// long. It also checks that the palette holds 16 entries at 4 bits, 256 at 8 bits and none at 24
// or 32 bits.
TEST_P(StrideTest, RowsArePaddedToWholeWordsAndBuffersHoldEveryRow) {
  const StrideCase& c = GetParam();
  const uint32_t xorStrides[] = {c.xor4, c.xor8, c.xor24, c.xor32};
  // The mask stride does not depend on the colour depth, so it is checked once, outside the depth
  // loop.
  EXPECT_EQ(MaskStride(c.size), c.mask);
  BgraPicture picture(c.size);
  for (int i = 0; i < 4; ++i) {
    const int bits = kDepths[i];
    SCOPED_TRACE(bits);
    EXPECT_EQ(XorStride(c.size, bits), xorStrides[i]);
    const IconImageData image = picture.Encode(bits);
    EXPECT_EQ(image.size, c.size);
    EXPECT_EQ(image.palette.size(), bits == 4 ? 16u : (bits == 8 ? 256u : 0u));
    EXPECT_EQ(image.xorBitmap.size(), size_t{xorStrides[i]} * c.size);
    EXPECT_EQ(image.andMask.size(), size_t{c.mask} * c.size);
  }
}

// Size 1 gives 4 everywhere, since even a single byte rounds up to a word. Size 3 at 24 bits is 9
// bytes, rounded up to 12.
INSTANTIATE_TEST_SUITE_P(
    Sizes, StrideTest,
    ::testing::Values(StrideCase{16, 8, 16, 48, 64, 4}, StrideCase{24, 12, 24, 72, 96, 4},
                      StrideCase{32, 16, 32, 96, 128, 4}, StrideCase{48, 24, 48, 144, 192, 8},
                      StrideCase{64, 32, 64, 192, 256, 8}, StrideCase{96, 48, 96, 288, 384, 12},
                      StrideCase{128, 64, 128, 384, 512, 16},
                      StrideCase{256, 128, 256, 768, 1024, 32}, StrideCase{1, 4, 4, 4, 4, 4},
                      StrideCase{3, 4, 4, 12, 12, 4}, StrideCase{33, 20, 36, 100, 132, 8}));

// Expected leading bytes of two stored rows at one colour depth; only as many bytes as are listed
// get compared.
struct DepthBytes {
  int bits;
  std::vector<uint8_t> topLeftRed;      // how opaque red starts the last stored row
  std::vector<uint8_t> bottomLeftBlue;  // how transparent blue starts the first:
                                        // black below 32 bits, where only the mask hides it
};

void PrintTo(const DepthBytes& c, std::ostream* os) {
  *os << c.bits << " bits";
}

class RowOrderTest : public ::testing::TestWithParam<DepthBytes> {};

// The picture is 16 pixels of opaque white, with opaque red at the top-left and fully transparent
// blue at the bottom-left. Since rows are stored bottom-up, the top source row must appear as
// stored row 15 and the bottom row as stored row 0.
TEST_P(RowOrderTest, TopSourceRowIsStoredLastAndBottomRowFirst) {
  const DepthBytes& c = GetParam();
  BgraPicture picture(16);
  picture.Fill(255, 255, 255, 255);
  // Set takes red, green, blue and alpha after the coordinates.
  picture.Set(0, 0, 255, 0, 0, 255);
  picture.Set(0, 15, 0, 0, 255, 0);
  const IconImageData image = picture.Encode(c.bits);
  const uint32_t stride = XorStride(16, c.bits);

  const std::vector<uint8_t> last = StoredRow(image.xorBitmap, stride, 15);
  const std::vector<uint8_t> first = StoredRow(image.xorBitmap, stride, 0);
  // Only the first topLeftRed.size() bytes of each row are compared: the first pixel at 8, 24 and
  // 32 bits, or the first two pixels at 4 bits.
  EXPECT_THAT(std::vector<uint8_t>(last.begin(), last.begin() + c.topLeftRed.size()),
              ElementsAreArray(c.topLeftRed));
  EXPECT_THAT(std::vector<uint8_t>(first.begin(), first.begin() + c.bottomLeftBlue.size()),
              ElementsAreArray(c.bottomLeftBlue));
  // Mask rows follow the same order: only the bottom-left pixel is transparent.
  EXPECT_EQ(image.andMask[0], 0x80);
  // The mask stride for 16 pixels is 4 bytes, so stored row 15, the top row, starts at byte 60.
  // Its first pixel is opaque red, so no bit is set.
  EXPECT_EQ(image.andMask[15 * 4], 0x00);
}

// At 32 bits pixels are stored blue, green, red, alpha, so red reads 00 00 FF FF and the
// transparent blue keeps its colour with alpha 0. At 8 bits, 0xE0 is the pure red entry of the
// 3-3-2 palette.
INSTANTIATE_TEST_SUITE_P(
    Depths, RowOrderTest,
    ::testing::Values(DepthBytes{32, {0x00, 0x00, 0xFF, 0xFF}, {0xFF, 0x00, 0x00, 0x00}},
                      DepthBytes{24, {0x00, 0x00, 0xFF}, {0x00, 0x00, 0x00}},
                      DepthBytes{8, {0xE0}, {0x00}},
                      // Red is entry 9 in the high nibble, the masked blue black
                      // (0); the white neighbour (15) fills the low one.
                      DepthBytes{4, {0x9F}, {0x0F}}),
    [](const ::testing::TestParamInfo<DepthBytes>& info) {
      // Names each instance after its depth, as in Bits32, so filters and reports show which depth
      // failed.
      return "Bits" + std::to_string(info.param.bits);
    });

TEST(EncodeIconImageTest, AlphaBelow128IsTransparentAtEveryDepth) {
  // One 8-pixel row of alphas around the threshold.
  const uint8_t alphas[8] = {0, 1, 126, 127, 128, 129, 254, 255};
  BgraPicture picture(8);
  // Only the top row varies; its alphas straddle 128 from both sides.
  for (int32_t x = 0; x < 8; ++x) picture.Set(x, 0, 10, 20, 30, alphas[x]);
  for (int bits : kDepths) {
    SCOPED_TRACE(bits);
    const IconImageData image = picture.Encode(bits);
    // The mask stride for 8 pixels is 4 bytes, so the top row's mask starts at byte 28. The first
    // four alphas (0, 1, 126 and 127) are below 128 and set the four high bits, giving 0xF0, while
    // 128 and above leave their bits clear.
    EXPECT_EQ(image.andMask[7 * 4], 0xF0);  // top row is stored last
    // The other seven rows must be fully unmasked at every depth.
    for (int r = 0; r < 7; ++r) EXPECT_EQ(image.andMask[r * 4], 0x00) << "row " << r;
  }
  // At 32 bits the alpha byte stays beside the mask.
  const IconImageData image = picture.Encode(32);
  // At 32 bits a row of 8 pixels takes 32 bytes, so stored row 7 starts at byte 224. Byte 3 of
  // each 4-byte pixel is its alpha, kept as given, even below the threshold.
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(image.xorBitmap[7 * 32 + 4 * x + 3], alphas[x]);
}

TEST(EncodeIconImageTest, MaskedPixelsAreStoredBlackBelow32Bits) {
  // Windows draws (background AND mask) XOR colour: a masked pixel keeps the
  // background only when its colour is black. The colour (30, 20, 10) is far
  // from black in both palettes; alpha 127 is masked, 128 is not.
  const uint8_t alphas[8] = {0, 127, 128, 255, 0, 127, 128, 255};
  BgraPicture picture(8);
  for (int32_t x = 0; x < 8; ++x) picture.Set(x, 0, 200, 120, 60, alphas[x]);
  struct Expected {
    int bits;
    std::vector<uint8_t> row;  // the stored top row's pixel bytes
  };
  // The expected indices come from the palette's own fast lookups rather than fixed numbers, so
  // the check follows the palette's entry order.
  const uint8_t i8 = NearestRgb332Index(200, 120, 60);
  const uint8_t i4 = NearestFixed16Index(200, 120, 60);
  const uint8_t pair4 = static_cast<uint8_t>(i4 << 4 | i4);
  // At 24 bits each pixel is three bytes in blue, green, red order, so (200, 120, 60) reads 60,
  // 120, 200. At 4 bits each byte holds a pair of pixels, and the alphas fall into pairs of two
  // masked, then two opaque. The bytes therefore alternate between a black pair and a colour pair.
  const Expected table[] = {
      {24, {0, 0, 0, 0, 0, 0, 60, 120, 200, 60, 120, 200,
            0, 0, 0, 0, 0, 0, 60, 120, 200, 60, 120, 200}},
      {8, {0, 0, i8, i8, 0, 0, i8, i8}},
      {4, {0x00, pair4, 0x00, pair4}},
      // 32 bits keep colour and alpha, masked or not.
      {32, {60, 120, 200, 0, 60, 120, 200, 127, 60, 120, 200, 128, 60, 120, 200, 255,
            60, 120, 200, 0, 60, 120, 200, 127, 60, 120, 200, 128, 60, 120, 200, 255}},
  };
  // If either index were 0, an opaque pixel's stored colour would equal a masked pixel's black,
  // and the row check would prove nothing.
  ASSERT_NE(i8, 0);
  ASSERT_NE(i4, 0);
  for (const Expected& e : table) {
    SCOPED_TRACE(e.bits);
    const IconImageData image = picture.Encode(e.bits);
    // Stored row 7 of the 8-pixel picture is its top row, the one carrying the alphas.
    const std::vector<uint8_t> top = StoredRow(image.xorBitmap, XorStride(8, e.bits), 7);
    EXPECT_THAT(std::vector<uint8_t>(top.begin(), top.begin() + e.row.size()),
                ElementsAreArray(e.row));
    // Alphas 0 and 127 are masked and 128 and 255 are not, twice over. So the mask bits read 1100
    // 1100, which is 0xCC, at every depth.
    EXPECT_EQ(image.andMask[7 * 4], 0xCC);
  }
}

// Expected bytes of every mask row for a fully transparent square of side size, padding included.
struct MaskRowCase {
  int32_t size;
  std::vector<uint8_t> row;
};

void PrintTo(const MaskRowCase& c, std::ostream* os) {
  *os << "size " << c.size;
}

class MaskPaddingTest : public ::testing::TestWithParam<MaskRowCase> {};

TEST_P(MaskPaddingTest, SpareBitsStayClearWhenEveryPixelIsTransparent) {
  const MaskRowCase& c = GetParam();
  BgraPicture picture(c.size);
  // Every pixel is transparent, so every pixel bit is set and only the bits past the width stay
  // zero. 24 pixels fill three bytes and leave one padding byte. 5 pixels set the top five bits of
  // the first byte, 0xF8.
  picture.Fill(0, 0, 0, 0);
  const IconImageData image = picture.Encode(32);
  for (int32_t r = 0; r < c.size; ++r) {
    EXPECT_THAT(StoredRow(image.andMask, MaskStride(c.size), r), ElementsAreArray(c.row))
        << "row " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, MaskPaddingTest,
    ::testing::Values(MaskRowCase{16, {0xFF, 0xFF, 0x00, 0x00}},
                      MaskRowCase{24, {0xFF, 0xFF, 0xFF, 0x00}},
                      MaskRowCase{48, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
                      MaskRowCase{5, {0xF8, 0x00, 0x00, 0x00}}));

// Expected bytes of each colour row of a five-pixel opaque white square at one depth, row padding
// included.
struct PaddedRowCase {
  int bits;
  std::vector<uint8_t> row;
};

void PrintTo(const PaddedRowCase& c, std::ostream* os) {
  *os << c.bits << " bits";
}

class XorPaddingTest : public ::testing::TestWithParam<PaddedRowCase> {};

TEST_P(XorPaddingTest, FiveWhitePixelsLeaveRowPaddingZero) {
  // The source rows carry marker bytes past their pixels; none may leak.
  BgraPicture picture(5, 12, 0xA5);
  // White is the last entry of both palettes, so every pixel byte or nibble is all ones at every
  // depth. Any byte other than 0xFF, or other than zero in the padding, comes from somewhere else.
  picture.Fill(255, 255, 255, 255);
  const IconImageData image = picture.Encode(GetParam().bits);
  for (int32_t r = 0; r < 5; ++r) {
    EXPECT_THAT(StoredRow(image.xorBitmap, XorStride(5, GetParam().bits), r),
                ElementsAreArray(GetParam().row))
        << "row " << r;
  }
}

// Five pixels take 20 bytes at 32 bits and 15 bytes at 24 bits, padded by one to 16. At 8 bits
// they take 5 bytes plus three of padding. At 4 bits they take 20 bits, which round up to 4 bytes.
INSTANTIATE_TEST_SUITE_P(
    Depths, XorPaddingTest,
    ::testing::Values(PaddedRowCase{32, std::vector<uint8_t>(20, 0xFF)},
                      PaddedRowCase{24,
                                    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
                      PaddedRowCase{8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00}},
                      // An odd last pixel keeps the low nibble of its byte clear.
                      PaddedRowCase{4, {0xFF, 0xFF, 0xF0, 0x00}}),
    [](const ::testing::TestParamInfo<PaddedRowCase>& info) {
      return "Bits" + std::to_string(info.param.bits);
    });

// The bottom row holds the 16 fixed colours in palette order. Its stored row, row 0 with 8 bytes
// at 4 bits, must read indices 0 to 15, two per byte, with the left pixel of each pair in the high
// nibble.
TEST(EncodeIconImageTest, FourBitRowPacksLeftPixelIntoHighNibble) {
  const std::vector<RGBQUAD> palette = MakeFixed16Palette();
  BgraPicture picture(16);
  for (int32_t x = 0; x < 16; ++x) {
    const RGBQUAD& c = palette[x];
    picture.Set(x, 15, c.rgbRed, c.rgbGreen, c.rgbBlue);  // bottom row: stored first
  }
  const IconImageData image = picture.Encode(4);
  EXPECT_THAT(StoredRow(image.xorBitmap, 8, 0),
              ElementsAreArray({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}));
}

TEST(EncodeIconImageTest, OpaqueIndicesEqualExhaustiveSearchMaskedOnesAreZero) {
  // Random colours with random alpha, plus every tie colour; an opaque pixel
  // gets the nearest entry, a masked one index 0 (black).
  BgraPicture picture = RandomPicture(64, 0, 7);
  // These six pixels repeat the palette tests' tie colours, with alphas on either side of 128, so
  // ties must resolve the same way inside the encoder.
  picture.Set(0, 0, 64, 0, 0, 255);
  picture.Set(1, 0, 160, 160, 160, 128);
  picture.Set(2, 0, 255, 128, 0, 255);
  picture.Set(3, 0, 18, 0, 0, 255);
  picture.Set(4, 0, 19, 0, 0, 200);
  picture.Set(5, 0, 255, 255, 255, 0);
  for (int bits : {4, 8}) {
    SCOPED_TRACE(bits);
    const IconImageData image = picture.Encode(bits);
    const uint32_t stride = XorStride(64, bits);
    int mismatches = 0;
    for (int32_t y = 0; y < 64; ++y) {
      for (int32_t x = 0; x < 64; ++x) {
        const uint8_t* p = picture.Pixel(x, y);
        // The expected index is searched in image.palette, so the palette the encoder stores is
        // checked along with the indices.
        const int expected = p[3] < 128 ? 0 : NearestPaletteIndex(image.palette, p[2], p[1], p[0]);
        // Storage is bottom-up, so source row y lies in stored row 63 - y. At 8 bits pixel x is
        // byte x; at 4 bits it is byte x / 2.
        const uint8_t byte = image.xorBitmap[(63 - y) * stride + (bits == 8 ? x : x / 2)];
        // An even x takes the high nibble, an odd x the low one.
        const int stored = bits == 8 ? byte : ((x & 1) == 0 ? byte >> 4 : byte & 0x0F);
        // Every mismatch is counted, but only the first five are reported, so a broken encoder
        // does not flood the output.
        if (stored != expected && ++mismatches <= 5) {
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << stored << " != " << expected;
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

// Both depths carry the source pixels byte for byte, bottom-up. At 32 bits all four bytes are
// kept. At 24 bits the first three are kept, except that pixels with alpha below 128 become black.
// Row strides are 80 (20 × 4) and 60 (20 × 3, already whole words).
TEST(EncodeIconImageTest, TrueColourRowsCarrySourceBytesBottomUp) {
  const BgraPicture picture = RandomPicture(20, 0, 11);
  const IconImageData image32 = picture.Encode(32);
  const IconImageData image24 = picture.Encode(24);
  for (int32_t y = 0; y < 20; ++y) {
    const int32_t r = 19 - y;
    for (int32_t x = 0; x < 20; ++x) {
      const uint8_t* p = picture.Pixel(x, y);
      const uint8_t* at32 = &image32.xorBitmap[r * 80 + 4 * x];
      const uint8_t* at24 = &image24.xorBitmap[r * 60 + 3 * x];
      ASSERT_THAT(std::vector<uint8_t>(at32, at32 + 4), ElementsAreArray(p, 4)) << x << "," << y;
      const uint8_t black[3] = {0, 0, 0};
      ASSERT_THAT(std::vector<uint8_t>(at24, at24 + 3), ElementsAreArray(p[3] < 128 ? black : p, 3))
          << x << "," << y;
    }
  }
}

// Both pictures come from the same seed, so they differ only in the 44 bytes past each row. The
// ASSERT_GT makes sure the padding really widened the stride; otherwise the two layouts would be
// identical.
TEST(EncodeIconImageTest, WideStrideGivesTheSameImageAsATightOne) {
  const BgraPicture tight = RandomPicture(17, 0, 3);
  const BgraPicture wide = RandomPicture(17, 44, 3);
  ASSERT_GT(wide.stride(), 4 * 17);
  for (int bits : kDepths) {
    SCOPED_TRACE(bits);
    const IconImageData a = tight.Encode(bits);
    const IconImageData b = wide.Encode(bits);
    EXPECT_EQ(a.palette, b.palette);
    EXPECT_EQ(a.xorBitmap, b.xorBitmap);
    EXPECT_EQ(a.andMask, b.andMask);
  }
}

// One set of arguments that EncodeIconImage must refuse; nullPixels swaps the buffer for nullptr.
struct BadArguments {
  const char* name;
  bool nullPixels;
  int32_t size;
  int32_t stride;
  int bits;
};

void PrintTo(const BadArguments& c, std::ostream* os) {
  *os << c.name;
}

class EncodeIconImageRejectsTest : public ::testing::TestWithParam<BadArguments> {};

TEST_P(EncodeIconImageRejectsTest, ThrowsInvalidArgumentWithoutReadingPixels) {
  // A buffer far too small for the claimed size: any read past it would be
  // undefined, so the arguments must be refused first.
  const std::vector<uint8_t> pixels(64, 0);
  const BadArguments& c = GetParam();
  EXPECT_THROW(EncodeIconImage(c.nullPixels ? nullptr : pixels.data(), c.size, c.stride, c.bits),
               std::invalid_argument);
}

// StrideOneShort fails because four 32-bit pixels need 16 bytes per row, so 15 is too few.
// BlockPast4GiB needs 40000 rows of 160000 bytes, 6.4e9 bytes, past 2^32. SizeTimesBitsOverflow
// gives 536870911 × 32 = 17179869152 bits, past the 32-bit range.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeIconImageRejectsTest,
    ::testing::Values(
        BadArguments{"NullPixels", true, 4, 16, 32}, BadArguments{"DepthZero", false, 2, 8, 0},
        BadArguments{"DepthOne", false, 2, 8, 1}, BadArguments{"DepthSixteen", false, 2, 8, 16},
        BadArguments{"DepthNegative", false, 2, 8, -4},
        BadArguments{"DepthThirtyThree", false, 2, 8, 33},
        BadArguments{"SizeZero", false, 0, 8, 32}, BadArguments{"SizeNegative", false, -1, 8, 32},
        BadArguments{"SizeMinimum", false, INT32_MIN, 8, 32},
        BadArguments{"StrideOneShort", false, 4, 15, 32},
        BadArguments{"StrideZero", false, 4, 0, 8},
        BadArguments{"StrideNegative", false, 4, -16, 24},
        // Row lengths fine, but the block would pass 4 GiB.
        BadArguments{"BlockPast4GiB", false, 40000, 160000, 32},
        BadArguments{"SizeTimesBitsOverflow", false, 536870911, INT32_MAX, 32}),
    [](const ::testing::TestParamInfo<BadArguments>& info) { return info.param.name; });

// XorStride also counts a depth of 15. For INT32_MAX pixels that is 32212254705 bits, or
// 4026531838.125 bytes, rounded up to 4026531840. At 16 bits the row comes to exactly 2^32 bytes,
// which a uint32_t cannot hold.
TEST(XorStrideTest, RejectsArgumentsItCannotCount) {
  EXPECT_THROW(XorStride(-1, 32), std::invalid_argument);
  EXPECT_THROW(XorStride(16, 0), std::invalid_argument);
  EXPECT_THROW(XorStride(16, 33), std::invalid_argument);
  EXPECT_THROW(XorStride(INT32_MAX, 16), std::invalid_argument);  // exactly 4 GiB per row
  EXPECT_EQ(XorStride(INT32_MAX, 15), 4026531840u);
  EXPECT_THROW(MaskStride(-5), std::invalid_argument);
}

}  // namespace
}  // namespace zelmor
