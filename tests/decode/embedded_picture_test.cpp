// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/embedded_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/hostile_svgs.h"
#include "tests/support/picture_writer.h"
#include "tests/support/temp_dir.h"

namespace zelmor {
namespace {

using Bytes = std::vector<uint8_t>;

// Pictures written by Qt's writers (and the test support's GIF writer): the
// size their headers declare is the size they were written at.
TEST(DeclaredPictureSize, ReadsTheHeadersOfPicturesWrittenElsewhere) {
  testing::TempDir dir;
  const Bitmap picture = testing::MakeBitmap(37, 23, [](int32_t x, int32_t y) {
    return (x + y) % 3 == 0 ? 0xFF2050A0u : 0xFFF0C010u;  // few colours, for GIF
  });
  for (const std::string format : {"png", "jpg", "gif", "bmp"}) {
    const std::string path = dir.File("picture." + format);
    ASSERT_TRUE(testing::WritePicture(picture, path, format)) << format;
    const auto size = DeclaredPictureSize(testing::ReadBytes(path));
    ASSERT_TRUE(size.has_value()) << format;
    EXPECT_EQ(size->width, 37u) << format;
    EXPECT_EQ(size->height, 23u) << format;
  }
}

TEST(DeclaredPictureSize, GivesNothingForOtherFormatsAndCutHeaders) {
  const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                     0,    0,   1,   0,   0,    0,    1,    0};
  ASSERT_TRUE(DeclaredPictureSize(png).has_value());
  EXPECT_FALSE(DeclaredPictureSize(Bytes(png.begin(), png.end() - 1)).has_value());
  EXPECT_FALSE(DeclaredPictureSize({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}));
  // A JPEG whose scan begins before any frame header, and one cut inside it.
  EXPECT_FALSE(DeclaredPictureSize({0xFF, 0xD8, 0xFF, 0xDA, 0, 2}).has_value());
  EXPECT_FALSE(DeclaredPictureSize({0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 1}).has_value());
}

TEST(DataUrlBytes, DecodesBase64AndPercentEncoding) {
  struct Case {
    const char* url;
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"data:text/plain;base64,SGVsbG8=", "Hello"},
      {"  DATA:;BASE64,SGVs\n bG8", "Hello"},  // spaces inside, no padding
      {"data:,a%20b%2", "a b%2"},               // a cut escape stays as it is
      {"data:image/png,", ""},
      {"data:no-comma", std::nullopt},
      {"http://example.com/a.png", std::nullopt},
      {"#id", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto bytes = DataUrlBytes(c.url);
    ASSERT_EQ(bytes.has_value(), c.bytes.has_value()) << c.url;
    if (bytes) {
      EXPECT_EQ(std::string(bytes->begin(), bytes->end()), *c.bytes) << c.url;
    }
  }
}

}  // namespace
}  // namespace zelmor
