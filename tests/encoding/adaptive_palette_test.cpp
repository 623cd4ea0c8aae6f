// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoding/adaptive_palette.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "encoding/icon_image.h"
#include "encoding/palette.h"
#include "encoding/palette_search.h"
#include "tests/encoding/bgra_picture.h"

namespace zelmor {
namespace {

using test::BgraPicture;

constexpr PaletteChoice kAdaptive{PaletteKind::kAdaptive, DitherKind::kNone};
constexpr PaletteChoice kAdaptiveDithered{PaletteKind::kAdaptive, DitherKind::kFloydSteinberg};
constexpr PaletteChoice kFixedDithered{PaletteKind::kFixed, DitherKind::kFloydSteinberg};

// Reads the palette index stored for pixel (x, y), with y counted from the top. The XOR rows are
// stored bottom-up, so row y sits at row size - 1 - y. Any depth but 8 is read as 4 bits, two
// pixels to a byte with the even x in the high nibble; x = 5, for example, reads the low nibble of
// byte 2.
int IndexAt(const IconImageData& image, int bits, int32_t x, int32_t y) {
  const uint8_t* row = image.xorBitmap.data() +
                       static_cast<size_t>(image.size - 1 - y) * XorStride(image.size, bits);
  if (bits == 8) return row[x];
  return (x & 1) == 0 ? row[x >> 1] >> 4 : row[x >> 1] & 15;
}

// Returns the AND-mask bit of (x, y), with rows again stored bottom-up and one bit per pixel, the
// leftmost pixel in each byte's top bit; x = 10 reads byte 1, bit 5 counted from the least
// significant.
bool MaskedAt(const IconImageData& image, int32_t x, int32_t y) {
  const uint8_t* row =
      image.andMask.data() + static_cast<size_t>(image.size - 1 - y) * MaskStride(image.size);
  return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// Turns the picture's BGRA bytes into an RGBQUAD with the reserved byte zeroed, the form palette
// entries compare in; alpha is dropped, so callers must check the mask themselves.
RGBQUAD ColourAt(const BgraPicture& picture, int32_t x, int32_t y) {
  const uint8_t* p = picture.Pixel(x, y);
  return RGBQUAD{p[0], p[1], p[2], 0};
}

BgraPicture Gradient(int32_t size) {
  // Smooth ramps in red and green with a ripple of blue: far more colours than
  // a palette holds, in a few broad clusters, as photographs have.
  BgraPicture picture(size);
  for (int32_t y = 0; y < size; ++y) {
    for (int32_t x = 0; x < size; ++x) {
      // Red climbs from 0 at x = 0 to 255 at x = size - 1, and green does the same down the rows;
      // blue swings between about 28 and 228 along diagonals. size must be at least 2 for these
      // divisions.
      picture.Set(x, y, static_cast<uint8_t>(x * 255 / (size - 1)),
                  static_cast<uint8_t>(y * 255 / (size - 1)),
                  static_cast<uint8_t>(128 + 100 * std::sin((x + 2 * y) / 9.0)));
    }
  }
  return picture;
}

// One case of the small-picture test: a picture factory, the depth to encode it at, and the exact
// palette MakeAdaptivePalette must return.
struct SmallPictureCase {
  std::string name;
  std::function<BgraPicture()> make;
  int bits;
  std::vector<RGBQUAD> palette;  // the expected colours, in order
};

// Lets gtest label a failing case by its name and depth instead of dumping the struct's bytes.
void PrintTo(const SmallPictureCase& c, std::ostream* os) {
  *os << c.name << " at " << c.bits << " bits";
}

// Every picture of these holds fewer colours than the palette, so each must
// come back exact, pixel for pixel, with black first wherever a pixel is
// masked.
class SmallPictureTest : public ::testing::TestWithParam<SmallPictureCase> {};

TEST_P(SmallPictureTest, ColoursComeBackExactAndMaskedPixelsUseBlack) {
  const SmallPictureCase& c = GetParam();
  const BgraPicture picture = c.make();
  // MakeAdaptivePalette must return only the picture's colours, in the listed order, with no
  // padding up to 1 << bits entries.
  EXPECT_EQ(MakeAdaptivePalette(picture.data(), picture.size(), picture.stride(), 1 << c.bits),
            c.palette);
  for (const DitherKind dither : {DitherKind::kNone, DitherKind::kFloydSteinberg}) {
    SCOPED_TRACE(dither == DitherKind::kNone ? "no dither" : "dithered");
    const IconImageData image = EncodeIconImage(picture.data(), picture.size(), picture.stride(),
                                                c.bits, {PaletteKind::kAdaptive, dither});
    // The encoded image carries a full 16- or 256-entry table, and the slots past the real colours
    // must stay zero.
    ASSERT_EQ(image.palette.size(), size_t{1} << c.bits);
    for (size_t i = c.palette.size(); i < image.palette.size(); ++i) {
      EXPECT_EQ(image.palette[i], RGBQUAD{}) << "unused entry " << i;
    }
    for (int32_t y = 0; y < picture.size(); ++y) {
      for (int32_t x = 0; x < picture.size(); ++x) {
        const int index = IndexAt(image, c.bits, x, y);
        // An unmasked pixel must decode to its own colour exactly: no two colours had to merge, so
        // even the dithered pass has no error to spread.
        if (MaskedAt(image, x, y)) {
          EXPECT_EQ(index, 0) << x << "," << y;
        } else {
          EXPECT_EQ(image.palette[index], ColourAt(picture, x, y)) << x << "," << y;
        }
      }
    }
  }
}

BgraPicture OneColour() {
  BgraPicture picture(5);
  // Alpha 255 keeps every pixel opaque, so the palette is this one colour, stored blue first as
  // {99, 200, 12}.
  picture.Fill(12, 200, 99, 255);
  return picture;
}

BgraPicture FullyTransparent() {
  BgraPicture picture(7);
  // Alpha 0 masks every pixel, so the orange never reaches the palette and only black remains.
  picture.Fill(250, 60, 30, 0);
  return picture;
}

BgraPicture OnePixel() {
  BgraPicture picture(1);
  picture.Set(0, 0, 1, 2, 3, 128);  // 128 counts as opaque
  return picture;
}

// 256 distinct colours over 16 x 16, black among them, which must not be
// counted twice when a pixel is masked too.
BgraPicture DistinctColours(bool withMask) {
  // With a mask the picture is 17 wide. The extra row and column keep this fill, whose alpha of
  // 127 is under the opaque threshold, while the 16 x 16 corner is set opaque below, so grey 9
  // never enters the palette.
  BgraPicture picture(withMask ? 17 : 16);
  if (withMask) picture.Fill(9, 9, 9, 127);
  // Colour i goes to (i % 16, i / 16) with red i, green 255 - i and blue 7i mod 256; red alone
  // keeps all 256 apart, and none of them is black before the replacement.
  for (int i = 0; i < 256; ++i) {
    picture.Set(i % 16, i / 16, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                static_cast<uint8_t>((i * 7) & 255));
  }
  picture.Set(5, 5, 0, 0, 0);  // replaces (85, 170, 83)
  return picture;
}

// Rebuilds the expected colours from the same formula, with entry 85 turned black. The std::set
// orders them by packed 0xRRGGBB value, which puts black first; that order is the one
// MakeAdaptivePalette is expected to return.
std::vector<RGBQUAD> DistinctPalette() {
  std::vector<RGBQUAD> palette;
  std::set<uint32_t> colours;
  for (int i = 0; i < 256; ++i) {
    const uint32_t red = i == 85 ? 0 : i, green = i == 85 ? 0 : 255 - i,
                   blue = i == 85 ? 0 : (i * 7) & 255;
    colours.insert(red << 16 | green << 8 | blue);
  }
  for (const uint32_t c : colours) {
    // The low byte of the packed value is blue, the first field of RGBQUAD.
    palette.push_back(RGBQUAD{static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                              static_cast<uint8_t>(c >> 16), 0});
  }
  return palette;
}

BgraPicture SixteenWithHole() {
  // 15 colours and a masked pixel: black joins them, 16 in all, at 4 bits.
  BgraPicture picture(4);
  for (int i = 0; i < 16; ++i) {
    // Red runs 15, 31, ... 255 across the 16 pixels. Pixel 6, at (2, 1), has alpha 0, so its red
    // of 111 drops out and black takes that slot.
    picture.Set(i % 4, i / 4, static_cast<uint8_t>(16 * i + 15), 40, 0, i == 6 ? 0 : 255);
  }
  return picture;
}

// Black, then the 15 opaque reds in pixel order, which is also ascending packed-value order
// because green stays at 40.
std::vector<RGBQUAD> SixteenWithHolePalette() {
  std::vector<RGBQUAD> palette{RGBQUAD{}};
  for (int i = 0; i < 16; ++i) {
    if (i != 6) palette.push_back(RGBQUAD{0, 40, static_cast<uint8_t>(16 * i + 15), 0});
  }
  return palette;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, SmallPictureTest,
    ::testing::Values(
        SmallPictureCase{"one colour", OneColour, 8, {RGBQUAD{99, 200, 12, 0}}},
        SmallPictureCase{"one colour", OneColour, 4, {RGBQUAD{99, 200, 12, 0}}},
        SmallPictureCase{"fully transparent", FullyTransparent, 8, {RGBQUAD{}}},
        SmallPictureCase{"fully transparent", FullyTransparent, 4, {RGBQUAD{}}},
        SmallPictureCase{"1 x 1", OnePixel, 4, {RGBQUAD{3, 2, 1, 0}}},
        SmallPictureCase{"256 colours", [] { return DistinctColours(false); }, 8,
                         DistinctPalette()},
        SmallPictureCase{"256 colours and a mask", [] { return DistinctColours(true); }, 8,
                         DistinctPalette()},
        SmallPictureCase{"15 colours and a mask", SixteenWithHole, 4,
                         SixteenWithHolePalette()}),
    [](const ::testing::TestParamInfo<SmallPictureCase>& info) {
      // Test names may hold only letters, digits and underscores, so "1 x 1" at 4 bits becomes
      // 1_x_1_4.
      std::string name = info.param.name + "_" + std::to_string(info.param.bits);
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// Peak signal-to-noise ratio in dB of the decoded image against the picture: 255 squared over the
// mean squared error per red, green and blue channel. Masked pixels count by the colour their
// index maps to, and an exact match gives an infinite result.
double Psnr(const BgraPicture& picture, const IconImageData& image, int bits) {
  double squared = 0;
  for (int32_t y = 0; y < picture.size(); ++y) {
    for (int32_t x = 0; x < picture.size(); ++x) {
      const RGBQUAD got = image.palette[IndexAt(image, bits, x, y)];
      const RGBQUAD want = ColourAt(picture, x, y);
      for (const int d : {got.rgbRed - want.rgbRed, got.rgbGreen - want.rgbGreen,
                          got.rgbBlue - want.rgbBlue}) {
        squared += d * d;
      }
    }
  }
  const double mse = squared / (3.0 * picture.size() * picture.size());
  return 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(AdaptivePaletteTest, ManyColoursFillThePaletteAndEachPixelTakesItsNearestEntry) {
  const BgraPicture picture = Gradient(64);
  for (const int bits : {4, 8}) {
    SCOPED_TRACE(bits);
    const IconImageData image =
        EncodeIconImage(picture.data(), picture.size(), picture.stride(), bits, kAdaptive);
    // Counts the distinct palette colours, packed as 0xRRGGBB. At least 90% must differ, for
    // example 230 of 256 or 14 of 16, so the palette is not padded with repeats.
    const std::set<uint32_t> distinct = [&] {
      std::set<uint32_t> s;
      for (const RGBQUAD& q : image.palette) s.insert(q.rgbRed << 16 | q.rgbGreen << 8 | q.rgbBlue);
      return s;
    }();
    EXPECT_GE(distinct.size(), image.palette.size() * 9 / 10);
    for (int32_t y = 0; y < picture.size(); ++y) {
      for (int32_t x = 0; x < picture.size(); ++x) {
        const RGBQUAD c = ColourAt(picture, x, y);
        // Undithered, each pixel must take the very index the brute-force NearestPaletteIndex
        // picks, ties included.
        ASSERT_EQ(IndexAt(image, bits, x, y),
                  NearestPaletteIndex(image.palette, c.rgbRed, c.rgbGreen, c.rgbBlue))
            << x << "," << y;
      }
    }
    // Far better than the fixed palettes, which is the point of it.
    const double fixed = Psnr(picture, picture.Encode(bits), bits);
    // A gain of 3 dB means roughly half the mean squared error of the fixed palette.
    EXPECT_GT(Psnr(picture, image, bits), fixed + 3) << "fixed palette: " << fixed << " dB";
  }
}

TEST(AdaptivePaletteTest, MaskedPixelsReserveBlackAndLeaveTheRestAlone) {
  BgraPicture picture = Gradient(48);
  for (int32_t y = 10; y < 30; ++y) {
    // A 35 x 20 white block whose alpha is its row number, 10 to 29, all below the opaque
    // threshold of 128, so every pixel in it is masked.
    for (int32_t x = 5; x < 40; ++x) picture.Set(x, y, 255, 255, 255, static_cast<uint8_t>(y));
  }
  for (const PaletteChoice choice : {kAdaptive, kAdaptiveDithered}) {
    for (const int bits : {4, 8}) {
      SCOPED_TRACE(bits);
      const IconImageData image =
          EncodeIconImage(picture.data(), picture.size(), picture.stride(), bits, choice);
      // The mask must equal the plain encoding's, so the palette choice changes colours only,
      // never transparency.
      EXPECT_EQ(image.palette[0], RGBQUAD{});
      EXPECT_EQ(image.andMask, picture.Encode(bits).andMask);
      for (int32_t y = 10; y < 30; ++y) {
        for (int32_t x = 5; x < 40; ++x) ASSERT_EQ(IndexAt(image, bits, x, y), 0);
      }
    }
  }
}

TEST(PaletteDitherTest, MaskedPixelsNeitherTakeNorPassOnError) {
  // The same opaque pixels beside masked pixels of two different colours, and
  // beside no masked pixels' error either way: the opaque indices must agree.
  BgraPicture a = Gradient(40);
  BgraPicture b = Gradient(40);
  for (int32_t y = 0; y < 40; ++y) {
    for (int32_t x = 0; x < 40; ++x) {
      // Masks every third diagonal band of 5 x 7 cells. Picture a hides transparent white there
      // and b a green of alpha 100, so only the hidden colours differ.
      if ((x / 5 + y / 7) % 3 == 0) {
        a.Set(x, y, 255, 255, 255, 0);
        b.Set(x, y, 0, 90, 0, 100);
      }
    }
  }
  for (const PaletteChoice choice : {kAdaptiveDithered, kFixedDithered}) {
    for (const int bits : {4, 8}) {
      SCOPED_TRACE(bits);
      const IconImageData ia = EncodeIconImage(a.data(), a.size(), a.stride(), bits, choice);
      const IconImageData ib = EncodeIconImage(b.data(), b.size(), b.stride(), bits, choice);
      // Equal bitmaps show that the hidden colours passed no error to their opaque neighbours,
      // whichever colour they held.
      EXPECT_EQ(ia.xorBitmap, ib.xorBitmap);
      EXPECT_EQ(ia.palette[0], RGBQUAD{});
      for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
          if (MaskedAt(ia, x, y)) {
            ASSERT_EQ(IndexAt(ia, bits, x, y), 0) << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(PaletteDitherTest, AFlatColourBetweenEntriesAveragesOut) {
  // Grey 64 lies halfway between black and grey 128 of the 16-colour palette:
  // dithered, about half the pixels take each; undithered, all take one.
  BgraPicture picture(32);
  picture.Fill(64, 64, 64, 255);
  const IconImageData plain = picture.Encode(4);
  const IconImageData dithered =
      EncodeIconImage(picture.data(), 32, picture.stride(), 4, kFixedDithered);
  std::set<int> plainIndices;
  double sum = 0;
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 32; ++x) {
      plainIndices.insert(IndexAt(plain, 4, x, y));
      sum += dithered.palette[IndexAt(dithered, 4, x, y)].rgbGreen;
    }
  }
  // Undithered, the flat grey maps every pixel to one entry.
  EXPECT_EQ(plainIndices.size(), 1u);
  // Dithered, the mean green over the 1024 pixels must come within 1 of 64, the carried error
  // balancing the darker and lighter picks.
  EXPECT_NEAR(sum / (32 * 32), 64.0, 1.0);
}

TEST(PaletteChoiceTest, DefaultChoiceAndTrueColourDepthsWriteThePlainEncoding) {
  BgraPicture picture = Gradient(33);
  // One transparent pixel, so the mask is compared as well.
  picture.Set(3, 3, 10, 20, 30, 0);
  for (const int bits : {4, 8, 24, 32}) {
    const IconImageData plain = picture.Encode(bits);
    for (const PaletteChoice choice : {PaletteChoice{}, kAdaptive, kAdaptiveDithered}) {
      // At 4 and 8 bits only the default choice runs. At 24 and 32 bits every choice must match
      // the plain encoding byte for byte, since there is no palette to adapt.
      if (bits < 24 && choice != PaletteChoice{}) continue;
      const IconImageData chosen =
          EncodeIconImage(picture.data(), picture.size(), picture.stride(), bits, choice);
      EXPECT_EQ(chosen.palette, plain.palette) << bits;
      EXPECT_EQ(chosen.xorBitmap, plain.xorBitmap) << bits;
      EXPECT_EQ(chosen.andMask, plain.andMask) << bits;
    }
  }
}

TEST(PaletteSearchTest, AgreesWithTheExhaustiveSearch) {
  // A fixed seed makes the palettes and queries the same on every run.
  std::mt19937 random(7);
  for (const size_t entries : {1u, 2u, 16u, 200u, 256u}) {
    std::vector<RGBQUAD> palette(entries);
    for (RGBQUAD& q : palette) {
      // Few levels, so that equal distances and equal entries occur.
      q = RGBQUAD{static_cast<uint8_t>(random() % 4 * 85), static_cast<uint8_t>(random() % 6 * 51),
                  static_cast<uint8_t>(random() % 4 * 85), 0};
    }
    const PaletteSearch search(palette);
    for (int i = 0; i < 5000; ++i) {
      const int r = static_cast<int>(random() % 256), g = static_cast<int>(random() % 256),
                b = static_cast<int>(random() % 256);
      const int want = NearestPaletteIndex(palette, r, g, b);
      ASSERT_EQ(search.Nearest(r, g, b), want)
          << entries << " entries, colour " << r << "," << g << "," << b;
      // Any hint, however far, changes no answer.
      const int hint = static_cast<int>(random() % entries);
      ASSERT_EQ(search.Nearest(r, g, b, hint), want) << "hint " << hint;
    }
  }
  // An empty palette answers 0 rather than failing.
  EXPECT_EQ(PaletteSearch({}).Nearest(1, 2, 3), 0);
}

TEST(AdaptivePaletteTest, RejectsBadArguments) {
  const BgraPicture picture(4);
  // Refused arguments are a null pixel pointer, a zero size, a stride under 4 * size (16 for size
  // 4), and a colour count of zero or over 256. A depth of 7 is refused when the adaptive palette
  // is asked for.
  EXPECT_THROW(MakeAdaptivePalette(nullptr, 4, 16, 16), std::invalid_argument);
  EXPECT_THROW(MakeAdaptivePalette(picture.data(), 0, 16, 16), std::invalid_argument);
  EXPECT_THROW(MakeAdaptivePalette(picture.data(), 4, 15, 16), std::invalid_argument);
  EXPECT_THROW(MakeAdaptivePalette(picture.data(), 4, 16, 0), std::invalid_argument);
  EXPECT_THROW(MakeAdaptivePalette(picture.data(), 4, 16, 257), std::invalid_argument);
  EXPECT_THROW(EncodeIconImage(picture.data(), 4, 16, 7, kAdaptive), std::invalid_argument);
}

}  // namespace
}  // namespace zelmor
