// SPDX-License-Identifier: GPL-3.0-or-later
// Entries read as Windows and browsers show them, beside the overlay engine's
// own rules.
#include "overlay/shown_entry.h"

#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "decode/picture_file.h"
#include "overlay/decode_icon_entry.h"
#include "tests/overlay/png_fixtures.h"
#include "tests/support/ico_builder.h"

namespace zelmor {
namespace {

using testing::BitmapEntryBuilder;
using Bgra = std::array<uint8_t, 4>;

// Reads the four bytes of pixel (x, y) from one row of the decoded bitmap, in blue, green, red,
// alpha order.
Bgra PixelAt(const Bitmap& bitmap, int32_t x, int32_t y) {
  const uint8_t* p = bitmap.row(y) + 4 * x;
  return {p[0], p[1], p[2], p[3]};
}

std::optional<Bitmap> Shown(const std::vector<uint8_t>& block) {
  return DecodeIconEntryAsShown(block.data(), static_cast<uint32_t>(block.size()));
}

// The overlay decoder also reports the width and height, which these tests discard.
std::optional<Bitmap> Overlay(const std::vector<uint8_t>& block) {
  int32_t width = 0;
  int32_t height = 0;
  return DecodeIconEntry(block.data(), static_cast<uint32_t>(block.size()), width, height);
}

class ShownEntryTest : public ::testing::Test {
 protected:
  // Kept alive for the whole of every test in this fixture, including those in ShownDepthTest.
  ImagingSession imaging_;
};

TEST_F(ShownEntryTest, ThirtyTwoBitsWithAlphaIgnoreTheMask) {
  // Alpha 62 under a set mask bit stays 62, where the overlay's rule gives 0.
  BitmapEntryBuilder builder(3, 1, 32);
  // 0x3E102030 is alpha 62, red 0x10, green 0x20 and blue 0x30, so it reads back as {0x30, 0x20,
  // 0x10, 62}.
  builder.Pixel(0, 0, 0x3E102030).Transparent(0, 0);
  builder.Pixel(1, 0, 0x00405060);
  builder.Pixel(2, 0, 0xFF708090).Transparent(2, 0);
  const std::vector<uint8_t> block = builder.Build();
  const std::optional<Bitmap> shown = Shown(block);
  ASSERT_TRUE(shown);
  EXPECT_EQ(PixelAt(*shown, 0, 0), (Bgra{0x30, 0x20, 0x10, 62}));
  // Alpha 0 under a clear mask bit stays 0, and alpha 255 under a set bit (pixel 2) stays 255.
  // Once the entry carries alpha, the mask changes nothing.
  EXPECT_EQ(PixelAt(*shown, 1, 0), (Bgra{0x60, 0x50, 0x40, 0}));
  EXPECT_EQ(PixelAt(*shown, 2, 0), (Bgra{0x90, 0x80, 0x70, 255}));
  const std::optional<Bitmap> overlay = Overlay(block);
  ASSERT_TRUE(overlay);
  EXPECT_EQ(PixelAt(*overlay, 0, 0)[3], 0);
}

TEST_F(ShownEntryTest, ThirtyTwoBitsWithoutAlphaTakeTheMask) {
  // Every alpha byte is 0, so the shown reading takes transparency from the mask instead: 255
  // where the bit is clear and 0 where it is set, with the colour kept. A width of nine puts x = 8
  // in the second mask byte.
  BitmapEntryBuilder builder(9, 2, 32);
  for (int32_t x = 0; x < 9; ++x) {
    builder.Pixel(x, 0, 0x00112233).Pixel(x, 1, 0x00445566);
  }
  builder.Transparent(8, 0).Transparent(0, 1);
  const std::optional<Bitmap> shown = Shown(builder.Build());
  ASSERT_TRUE(shown);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 9; ++x) {
      const bool masked = (x == 8 && y == 0) || (x == 0 && y == 1);
      const Bgra colour = y == 0 ? Bgra{0x33, 0x22, 0x11, 0} : Bgra{0x66, 0x55, 0x44, 0};
      EXPECT_EQ(PixelAt(*shown, x, y),
                (Bgra{colour[0], colour[1], colour[2], uint8_t(masked ? 0 : 255)}))
          << x << "," << y;
    }
  }
}

// Every depth below 32: the palette or colour, opaque, and transparent where
// the AND bit is set. Two pixels: one with the mask clear, one with it set.
struct DepthCase {
  uint16_t bits;
  uint32_t value;  // what BitmapEntryBuilder::Pixel stores
  Bgra colour;     // how it reads, opaque
};

class ShownDepthTest : public ShownEntryTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(ShownDepthTest, ColourWithTheMask) {
  const DepthCase& c = GetParam();
  BitmapEntryBuilder builder(2, 1, c.bits);
  if (c.bits <= 8) {
    // The palette has 2^bits entries, all black except the last. Each paletted case sets `value`
    // to 2^bits - 1, which selects that last entry.
    std::vector<RGBQUAD> palette(size_t{1} << c.bits, RGBQUAD{0, 0, 0, 0});
    palette.back() = {0x30, 0x20, 0x10, 0x99};  // the reserved byte is not alpha
    builder.Palette(palette);
  }
  builder.Pixel(0, 0, c.value).Pixel(1, 0, c.value).Transparent(1, 0);
  const std::optional<Bitmap> shown = Shown(builder.Build());
  ASSERT_TRUE(shown);
  EXPECT_EQ(PixelAt(*shown, 0, 0), c.colour);
  // Only the alpha of the masked pixel is checked.
  EXPECT_EQ(PixelAt(*shown, 1, 0)[3], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, ShownDepthTest,
    ::testing::Values(DepthCase{1, 1, {0x30, 0x20, 0x10, 255}},
                      // 2 bits: read through the palette, which the overlay leaves black.
                      DepthCase{2, 3, {0x30, 0x20, 0x10, 255}},
                      DepthCase{4, 15, {0x30, 0x20, 0x10, 255}},
                      DepthCase{8, 255, {0x30, 0x20, 0x10, 255}},
                      // 5-5-5: red 31, green 0, blue 16.
                      DepthCase{16, 0x7C10, {0x84, 0x00, 0xFF, 255}},
                      DepthCase{24, 0x102030, {0x30, 0x20, 0x10, 255}}),
    [](const ::testing::TestParamInfo<DepthCase>& info) {
      // Names each instance after its depth, such as Bits16.
      return "Bits" + std::to_string(info.param.bits);
    });

TEST_F(ShownEntryTest, MaskCutOffByTheBlockEndLeavesPixelsOpaque) {
  for (const uint16_t bits : {24, 32}) {
    SCOPED_TRACE(bits);
    BitmapEntryBuilder builder(8, 4, bits);
    for (int32_t y = 0; y < 4; ++y) {
      for (int32_t x = 0; x < 8; ++x) builder.Transparent(x, y);
    }
    std::vector<uint8_t> block = builder.Build();
    // Two stored mask rows (picture rows 3 and 2) remain.
    block.resize(builder.AndStart() + 2 * builder.AndRowBytes());
    const std::optional<Bitmap> shown = Shown(block);
    ASSERT_TRUE(shown);
    // Rows whose mask bytes were cut off read as opaque rather than making the entry fail, while
    // rows 2 and 3 keep their set bits.
    for (int32_t y = 0; y < 4; ++y) {
      EXPECT_EQ(PixelAt(*shown, 5, y)[3], y >= 2 ? 0 : 255) << "row " << y;
    }
  }
}

TEST_F(ShownEntryTest, PngAsStoredAndTheSameRefusalsAsTheOverlay) {
  QImage image(3, 2, QImage::Format_ARGB32);
  // QColor(10, 20, 30, 62) is red 10, green 20 and blue 30. The shown PNG pixel {30, 20, 10, 62}
  // keeps these bytes beside alpha 62, without premultiplying them.
  image.fill(QColor(10, 20, 30, 62));
  image.setPixelColor(1, 1, QColor(200, 100, 50, 0));
  const std::vector<uint8_t> png = testing::EncodePng(image);
  const std::optional<Bitmap> shown = Shown(png);
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->width(), 3);
  EXPECT_EQ(PixelAt(*shown, 0, 0), (Bgra{30, 20, 10, 62}));
  EXPECT_EQ(PixelAt(*shown, 1, 1)[3], 0);

  std::vector<uint8_t> damagedPng = png;
  damagedPng.resize(30);
  // In order: an empty block, 39 bytes (one short of a 40-byte header), a negative stored height,
  // depth 0, and a PNG cut to 30 bytes.
  const std::vector<std::vector<uint8_t>> refused = {
      {},
      std::vector<uint8_t>(39, 0),
      BitmapEntryBuilder(4, 4, 24).StoredHeight(-8).Build(),
      BitmapEntryBuilder(4, 4, 0).Build(),
      damagedPng,
  };
  // Both decoders must refuse each of these.
  for (std::size_t i = 0; i < refused.size(); ++i) {
    EXPECT_FALSE(Shown(refused[i])) << "case " << i;
    EXPECT_FALSE(Overlay(refused[i])) << "case " << i;
  }
}

}  // namespace
}  // namespace zelmor
