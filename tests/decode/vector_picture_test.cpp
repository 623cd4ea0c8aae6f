// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/vector_picture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "decode/picture_file.h"
#include "tests/support/picture_writer.h"
#include "tests/support/svg_documents.h"
#include "tests/support/temp_dir.h"

namespace zelmor {
namespace {

using testing::IconLikeSvgs;
using testing::MakeBitmap;
using testing::PixelAt;
using testing::SvgDocument;
using testing::TempDir;
using testing::WriteBytes;

using Bytes = std::vector<uint8_t>;

Bytes BytesOf(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

std::optional<VectorPicture> FromBytes(const Bytes& bytes) {
  return VectorPicture::LoadBytes(bytes.data(), bytes.size());
}

std::optional<VectorPicture> FromText(const std::string& text) {
  return FromBytes(BytesOf(text));
}

// Compresses a whole buffer in memory into gzip format so tests can build .svgz input without
// files. Passing 16 + MAX_WBITS asks zlib for a gzip header and trailer instead of a zlib wrapper.
// Level 9 and memLevel 9 are used.
Bytes Gzip(const Bytes& bytes) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound gives the worst-case output size for this stream's settings, so one deflate call
  // with Z_FINISH can finish the stream.
  Bytes out(deflateBound(&stream, bytes.size()));
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  // With room for the whole output, Z_FINISH must end the stream at once. Any other result means
  // the stream failed and the test records it.
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  // The buffer was sized for the worst case, so it is cut down to the bytes actually written.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Renders the whole document over a square canvas.
Bitmap RenderSquare(const VectorPicture& picture, int32_t side) {
  // The placement rectangle is the whole canvas, so the document is stretched over all side x side
  // pixels.
  std::optional<Bitmap> bitmap = picture.Render(side, side, 0, 0, side, side);
  EXPECT_TRUE(bitmap.has_value());
  // On failure the test is already marked failed, and an empty Bitmap lets the caller go on rather
  // than dereference an empty optional.
  return bitmap ? std::move(*bitmap) : Bitmap();
}

bool HaveRsvgConvert() {
  // `command -v` exits with zero only when the program is found on PATH. Its output is discarded,
  // so only the exit status matters.
  return std::system("command -v rsvg-convert >/dev/null 2>&1") == 0;
}

// The second opinion: rsvg-convert's own rendering of `svgPath`, side x side.
std::optional<Bitmap> RsvgConvert(const std::string& svgPath, int32_t side, const TempDir& dir) {
  const std::string png = dir.File("reference.png");
  const std::string n = std::to_string(side);
  // Both -w and -h are set to side, so rsvg-convert scales the document to the same square canvas
  // that RenderSquare uses.
  const std::string command =
      "rsvg-convert -w " + n + " -h " + n + " -o '" + png + "' '" + svgPath + "'";
  if (std::system(command.c_str()) != 0) {
    return std::nullopt;
  }
  // The PNG is read back while an ImagingSession is alive, as in the other test that reads
  // rsvg-convert output.
  const ImagingSession imaging;
  return LoadPictureFile(png);
}

// PSNR in dB of two same-sized pictures, each composited over white and over
// black; the worse of the two. Infinity when they are the same.
double Psnr(const Bitmap& a, const Bitmap& b) {
  EXPECT_EQ(a.width(), b.width());
  EXPECT_EQ(a.height(), b.height());
  double worst = INFINITY;
  for (const double background : {255.0, 0.0}) {
    double squares = 0;
    for (int32_t y = 0; y < a.height(); ++y) {
      for (int32_t x = 0; x < a.width(); ++x) {
        const uint8_t* p = a.row(y) + 4 * x;
        const uint8_t* q = b.row(y) + 4 * x;
        for (int c = 0; c < 3; ++c) {
          // Composites the straight-alpha channel over the background. For example, colour
          // (255,0,0) at alpha 128 over white gives green (0*128 + 255*127)/255 = 127, and over
          // black gives 0. Any alpha difference changes a channel against at least one of the two
          // backgrounds.
          const double over1 = (p[c] * p[3] + background * (255 - p[3])) / 255.0;
          const double over2 = (q[c] * q[3] + background * (255 - q[3])) / 255.0;
          squares += (over1 - over2) * (over1 - over2);
        }
      }
    }
    // This is the mean over the three colour channels of every pixel. Alpha enters only through
    // the compositing above.
    const double mse = squares / (3.0 * a.width() * a.height());
    // PSNR is 10·log10(255²/mse). An mse of 6.5 gives 10·log10(10004) ≈ 40 dB. Zero error maps to
    // infinity, which avoids dividing by zero. The minimum keeps the worse background.
    worst = std::min(worst, mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse));
  }
  return worst;
}

TEST(VectorPictureExtension, MatchesSvgAndSvgzInAnyCase) {
  struct Case {
    const char* path;
    bool vector;
  };
  // Matching is case-insensitive and on the final extension only. A bare ".svg" counts; "svg"
  // without a dot, ".svgzz", a later ".png" and an empty path do not.
  for (const Case& c : std::vector<Case>{{"a.svg", true},
                                         {"/x/y/ICON.SVGZ", true},
                                         {"Mixed.SvG", true},
                                         {".svg", true},
                                         {"a.svg.png", false},
                                         {"a.svgzz", false},
                                         {"svg", false},
                                         {"a_svg", false},
                                         {"", false}}) {
    EXPECT_EQ(HasVectorPictureExtension(c.path), c.vector) << c.path;
  }
}

// One root-attribute string and the intrinsic size, in CSS pixels, that it should give.
struct SizeCase {
  const char* name;
  std::string rootAttributes;
  double width;
  double height;
};

class VectorPictureSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(VectorPictureSize, ComesFromWidthHeightOrViewBox) {
  const SizeCase& c = GetParam();
  const auto picture = FromText(SvgDocument(c.rootAttributes, "<rect width='5' height='5'/>"));
  ASSERT_TRUE(picture.has_value());
  // librsvg converts units in single precision.
  EXPECT_NEAR(picture->width(), c.width, 1e-5 * c.width);
  EXPECT_NEAR(picture->height(), c.height, 1e-5 * c.height);
}

// Worked values: 25.4mm = 1in = 96px, 36pt = 3pc = half an inch = 48px. Percentages take the
// viewBox's 40 x 20. A lone width of 64 with a 32:16 viewBox gives height 64·16/32 = 32. A
// percentage width beside height 10 gives 10·30/15 = 20. Explicit sizes override a 1 x 1 viewBox.
INSTANTIATE_TEST_SUITE_P(
    Units, VectorPictureSize,
    ::testing::Values(
        SizeCase{"Pixels", "width='20' height='10'", 20, 10},
        SizeCase{"PixelsSpelledOut", "width='20px' height='10.5px' viewBox='0 0 1 1'", 20, 10.5},
        SizeCase{"Millimetres", "width='25.4mm' height='12.7mm'", 96, 48},
        SizeCase{"InchesAndPoints", "width='1in' height='36pt'", 96, 48},
        SizeCase{"CentimetresAndPicas", "width='2.54cm' height='3pc'", 96, 48},
        SizeCase{"ViewBoxOnly", "viewBox='0 0 30 15'", 30, 15},
        SizeCase{"PercentagesTakeTheViewBox", "width='100%' height='50%' viewBox='-5 -5 40 20'", 40,
                 20},
        SizeCase{"WidthWithTheViewBoxAspect", "width='64' viewBox='0 0 32 16'", 64, 32},
        SizeCase{"HeightWithTheViewBoxAspect", "width='50%' height='10' viewBox='0 0 30 15'", 20,
                 10}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
  const char* name;
  Bytes bytes;
};

class VectorPictureRefusal : public ::testing::TestWithParam<RefusalCase> {};

// Every case must yield no picture; none may load partly.
TEST_P(VectorPictureRefusal, LoadsNothing) {
  EXPECT_FALSE(FromBytes(GetParam().bytes).has_value());
}

// Wraps one rect in `depth` nested groups inside the root. The refusal list uses 129 and the load
// test 126.
std::string NestedGroups(int depth) {
  std::string body;
  for (int i = 0; i < depth; ++i) {
    body += "<g>";
  }
  body += "<rect width='4' height='4'/>";
  for (int i = 0; i < depth; ++i) {
    body += "</g>";
  }
  return SvgDocument("width='8' height='8'", body);
}

// Ten <use> of the level below at each of nine levels: 10^9 shapes.
std::string UseBomb() {
  // Only the final <use> outside <defs> instantiates anything. The markup stays small, nine groups
  // of ten references, so the cost lies entirely in expansion.
  std::string body = "<defs><path id='u0' d='M0 0h4v4z'/>";
  for (int level = 1; level < 10; ++level) {
    body += "<g id='u" + std::to_string(level) + "'>";
    for (int i = 0; i < 10; ++i) {
      body += "<use xlink:href='#u" + std::to_string(level - 1) + "'/>";
    }
    body += "</g>";
  }
  return SvgDocument("width='8' height='8'", body + "</defs><use xlink:href='#u9'/>");
}

std::string BillionLaughs() {
  // Entities are declared in the DOCTYPE ahead of the root. Each of l1 to l9 holds ten references
  // to the one below, so l9 expands to 10^9 copies of a three-letter string.
  std::string doctype = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY l0 'lol'>";
  for (int i = 1; i < 10; ++i) {
    std::string text;
    for (int j = 0; j < 10; ++j) {
      text += "&l" + std::to_string(i - 1) + ";";
    }
    doctype += "<!ENTITY l" + std::to_string(i) + " '" + text + "'>";
  }
  return doctype + "]>" + SvgDocument("width='8' height='8'", "<text y='8'>&l9;</text>");
}

std::vector<RefusalCase> Refusals() {
  const std::string good = SvgDocument("width='8' height='8'", "<rect width='4' height='4'/>");
  // Each gzip case starts from this valid document, so only the damage to the wrapping is tested.
  const Bytes zipped = Gzip(BytesOf(good));
  // Dropping six bytes cuts into the gzip trailer (CRC and length), so the stream never ends
  // cleanly.
  Bytes cutZip(zipped.begin(), zipped.end() - 6);
  // A complete gzip member followed by one stray byte.
  Bytes trailing = zipped;
  trailing.push_back('x');
  // A document padded past 64 MiB with spaces, which zip to almost nothing.
  Bytes padded = BytesOf(good);
  // 64 << 20 is 64 MiB. One more space pushes the inflated size past that, while the zipped form
  // stays tiny. That case tests a cap on inflated size, not on file size.
  padded.insert(padded.end() - 6, (std::size_t{64} << 20) + 1, ' ');
  // Besides damaged input, the list covers valid XML with no usable size: a missing size,
  // percentages with no viewBox, zero width and a negative viewBox. It also covers the three
  // expansion bombs and nesting past the bound.
  return {
      {"Empty", {}},
      {"PlainText", BytesOf("hello, world\n")},
      {"PngBytes",
       testing::EncodePng(MakeBitmap(4, 4, [](int32_t, int32_t) { return 0xFF102030u; }))},
      {"CutXml", BytesOf(good.substr(0, good.size() / 2))},
      {"NotSvgRoot", BytesOf("<html xmlns='http://www.w3.org/1999/xhtml'><body/></html>")},
      {"NoSizeAtAll", BytesOf(SvgDocument("", "<rect width='4' height='4'/>"))},
      {"PercentagesWithoutViewBox", BytesOf(SvgDocument("width='100%' height='50%'", ""))},
      {"ZeroWidth", BytesOf(SvgDocument("width='0' height='8'", ""))},
      {"NegativeViewBox", BytesOf(SvgDocument("viewBox='0 0 -10 10'", ""))},
      {"Utf16",
       [] {
         Bytes wide;
         for (const char c : std::string("<svg width='8' height='8'/>")) {
           // Each ASCII character is followed by a zero byte, which gives UTF-16LE with no byte
           // order mark.
           wide.push_back(static_cast<uint8_t>(c));
           wide.push_back(0);
         }
         return wide;
       }()},
      {"CutGzip", cutZip},
      {"GzipWithTrailingBytes", trailing},
      {"GzipInsideGzip", Gzip(zipped)},
      {"GzipInflatingPast64MiB", Gzip(padded)},
      {"BillionLaughs", BytesOf(BillionLaughs())},
      {"UseBomb", BytesOf(UseBomb())},
      {"NestedDeeperThan128", BytesOf(NestedGroups(129))},
  };
}

// gtest requires case names made only of letters, digits and underscores, which every name here
// keeps.
INSTANTIATE_TEST_SUITE_P(Documents, VectorPictureRefusal, ::testing::ValuesIn(Refusals()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VectorPictureLoad, ReadsSvgAndSvgzFilesButNotMissingOnesOrFolders) {
  // The folder named folder.svg shows that an .svg extension alone does not make a loadable file.
  TempDir dir;
  const std::string svg = SvgDocument("width='12' height='6'", "<rect width='4' height='4'/>");
  WriteBytes(dir.File("plain.svg"), BytesOf(svg));
  WriteBytes(dir.File("zipped.svgz"), Gzip(BytesOf(svg)));
  ::mkdir(dir.File("folder.svg").c_str(), 0700);
  for (const char* name : {"plain.svg", "zipped.svgz"}) {
    // The plain and gzipped files must give the same 12 x 6 size, so Load handles both forms from
    // the same path call.
    const auto picture = VectorPicture::Load(dir.File(name));
    ASSERT_TRUE(picture.has_value()) << name;
    EXPECT_EQ(picture->width(), 12);
    EXPECT_EQ(picture->height(), 6);
  }
  EXPECT_FALSE(VectorPicture::Load(dir.File("missing.svg")).has_value());
  EXPECT_FALSE(VectorPicture::Load(dir.File("folder.svg")).has_value());
  // Nested one short of the bound: still an icon.
  EXPECT_TRUE(FromText(NestedGroups(126)).has_value());
}

TEST(VectorPictureRender, GivesStraightAlphaWithClearPixelsAllZero) {
  // Opaque, clear, and a ramp of translucency in one colour.
  const auto picture = FromText(
      SvgDocument("width='16' height='16'",
                  "<linearGradient id='g'><stop offset='0' stop-color='#4080c0' stop-opacity='0'/>"
                  "<stop offset='1' stop-color='#4080c0'/></linearGradient>"
                  "<rect width='16' height='8' fill='url(#g)'/><rect y='8' width='8' height='8' "
                  "fill='#3080c0'/>"));
  ASSERT_TRUE(picture.has_value());
  // The 16-unit document on a 64-pixel canvas scales by 4, so document y = 8 falls on canvas row
  // 32 and x = 8 on column 32.
  const Bitmap bitmap = RenderSquare(*picture, 64);
  int translucent = 0;
  for (int32_t y = 0; y < 64; ++y) {
    for (int32_t x = 0; x < 64; ++x) {
      const uint32_t argb = PixelAt(bitmap, x, y);
      const uint32_t alpha = argb >> 24;
      if (y >= 32) {
        // The flat opaque colour exactly; nothing at all beside it.
        EXPECT_EQ(argb, x < 32 ? 0xFF3080C0u : 0u) << x << "," << y;
      } else if (alpha == 0) {
        // Pixels with zero alpha must carry zero colour as well, not leftover colour bytes.
        EXPECT_EQ(argb, 0u) << x << "," << y;
      } else if (alpha >= 16) {
        // Straight: the colour stays the ramp's colour whatever the alpha,
        // within the gradient's 8-bit steps and the rounding of the
        // premultiplied value (premultiplied, it would darken towards the
        // clear end).
        ++translucent;
        // Unpremultiplying divides by alpha/255, so one unit of rounding grows to about 255/alpha
        // units. Alpha 16 allows 3 + 15 = 18, and alpha 255 allows 4.
        const int tolerance = 3 + static_cast<int>(255 / alpha);
        EXPECT_NEAR(static_cast<int>((argb >> 16) & 0xFF), 0x40, tolerance) << x << "," << y;
        EXPECT_NEAR(static_cast<int>((argb >> 8) & 0xFF), 0x80, tolerance) << x << "," << y;
        EXPECT_NEAR(static_cast<int>(argb & 0xFF), 0xC0, tolerance) << x << "," << y;
      }
    }
  }
  // The upper half is 64 x 32 = 2048 pixels. More than 1536 of them must have alpha of at least
  // 16, so the colour checks above run on most of the ramp.
  EXPECT_GT(translucent, 32 * 48);
}

TEST(VectorPictureRender, RoundsToStraightAlphaAsRsvgConvertDoes) {
  if (!HaveRsvgConvert()) {
    GTEST_SKIP() << "rsvg-convert is not installed";
  }
  // Every alpha from 0 to 255 over colours whose premultiplied values round
  // differently: rounding down instead of to nearest shows in most pixels.
  TempDir dir;
  const std::string path = dir.File("ramp.svg");
  WriteBytes(path, BytesOf(SvgDocument(
                       "width='256' height='8'",
                       "<linearGradient id='g'><stop offset='0' stop-color='#fe7f01' "
                       "stop-opacity='0'/><stop offset='1' stop-color='#fe7f01'/></linearGradient>"
                       "<linearGradient id='h'><stop offset='0' stop-color='#33cc99'/>"
                       "<stop offset='1' stop-color='#33cc99' stop-opacity='0'/></linearGradient>"
                       "<rect width='256' height='4' fill='url(#g)'/>"
                       "<rect y='4' width='256' height='4' fill='url(#h)'/>")));
  const auto picture = VectorPicture::Load(path);
  ASSERT_TRUE(picture.has_value());
  // Rendering at the document's own 256 x 8 gives each column about one alpha step across the
  // ramp.
  const std::optional<Bitmap> ours = picture->Render(256, 8, 0, 0, 256, 8);
  ASSERT_TRUE(ours.has_value());
  const std::string png = dir.File("ramp.png");
  // With no -w or -h, rsvg-convert uses the intrinsic 256 x 8, matching the canvas above.
  ASSERT_EQ(std::system(("rsvg-convert -o '" + png + "' '" + path + "'").c_str()), 0);
  const ImagingSession imaging;
  const std::optional<Bitmap> theirs = LoadPictureFile(png);
  ASSERT_TRUE(theirs.has_value());
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 256; ++x) {
      // Equality is exact, and ASSERT stops at the first differing pixel rather than reporting
      // thousands.
      ASSERT_EQ(PixelAt(*ours, x, y), PixelAt(*theirs, x, y)) << x << "," << y;
    }
  }
}

// 20 x 10, left half red and right half blue; its viewBox would letterbox it
// into a square.
const std::string kHalves =
    SvgDocument("width='20' height='10' viewBox='0 0 20 10'",
                "<rect width='10' height='10' fill='#f00'/><rect x='10' width='10' height='10' "
                "fill='#00f'/>");

TEST(VectorPictureRender, StretchesTheDocumentOverTheRectangle) {
  const auto picture = FromText(kHalves);
  ASSERT_TRUE(picture.has_value());
  struct Case {
    const char* name;
    // The rectangle is in canvas pixels. The document is stretched over it, ignoring the viewBox
    // aspect, and it may reach past the canvas.
    double x, y, w, h;
    // Expected colour at canvas pixels (1,1), (14,1), (1,14), (14,14), (7,8).
    uint32_t expected[5];
  };
  constexpr uint32_t kRed = 0xFFFF0000;
  constexpr uint32_t kBlue = 0xFF0000FF;
  // Traces: PastTheLeftEdge puts the red half on -16..0, off the canvas. TallInTheMiddle puts red
  // on columns 4..8, so only (7,8) is coloured. UpperHalf covers rows 0..8, so rows 8 and 14 stay
  // clear.
  const Case cases[] = {
      // Stretched to the square: red down the left, blue down the right, no bands.
      {"WholeCanvas", 0, 0, 16, 16, {kRed, kBlue, kRed, kBlue, kRed}},
      // Reaching past the left edge: only the blue half shows.
      {"PastTheLeftEdge", -16, 0, 32, 16, {kBlue, kBlue, kBlue, kBlue, kBlue}},
      // A tall thin rectangle in the middle, transparent around it.
      {"TallInTheMiddle", 4, 0, 8, 16, {0, 0, 0, 0, kRed}},
      // Upper half only.
      {"UpperHalf", 0, 0, 16, 8, {kRed, kBlue, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const std::optional<Bitmap> bitmap = picture->Render(16, 16, c.x, c.y, c.w, c.h);
    ASSERT_TRUE(bitmap.has_value()) << c.name;
    const int32_t points[5][2] = {{1, 1}, {14, 1}, {1, 14}, {14, 14}, {7, 8}};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(PixelAt(*bitmap, points[i][0], points[i][1]), c.expected[i])
          << c.name << " at " << points[i][0] << "," << points[i][1];
    }
  }
}

TEST(VectorPictureRender, RefusesCanvasesAndRectanglesOutOfBounds) {
  const auto picture = FromText(kHalves);
  ASSERT_TRUE(picture.has_value());
  struct Case {
    const char* name;
    int32_t canvasWidth, canvasHeight;
    double x, y, w, h;
  };
  // A render is refused for an empty or negative canvas or one beyond 16384 on a side, and for a
  // canvas too wide to draw. It is also refused for a rectangle that is empty, negative, not a
  // number, infinite or too large.
  const Case cases[] = {
      {"ZeroCanvas", 0, 16, 0, 0, 16, 16},
      {"NegativeCanvas", 16, -1, 0, 0, 16, 16},
      {"PastTheImagingLimit", 16385, 16384, 0, 0, 16, 16},
      {"WiderThanCairoDraws", 40000, 1, 0, 0, 16, 16},
      {"EmptyRectangle", 16, 16, 0, 0, 0, 16},
      {"NegativeRectangle", 16, 16, 0, 0, 16, -16},
      {"NotANumber", 16, 16, NAN, 0, 16, 16},
      {"Infinite", 16, 16, 0, 0, INFINITY, 16},
      {"PastFixedPointRange", 16, 16, 0, 0, 1e9, 16},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(picture->Render(c.canvasWidth, c.canvasHeight, c.x, c.y, c.w, c.h).has_value())
        << c.name;
  }
}

class VectorPictureMatchesRsvgConvert
    : public ::testing::TestWithParam<std::pair<testing::NamedSvg, int32_t>> {};

TEST_P(VectorPictureMatchesRsvgConvert, AtTheSizeAsked) {
  if (!HaveRsvgConvert()) {
    GTEST_SKIP() << "rsvg-convert is not installed";
  }
  // Each fixture is written to a file first because rsvg-convert needs a path and both sides
  // should read the same bytes.
  const auto& [svg, side] = GetParam();
  TempDir dir;
  const std::string path = dir.File("icon.svg");
  WriteBytes(path, BytesOf(svg.markup));
  const auto picture = VectorPicture::Load(path);
  ASSERT_TRUE(picture.has_value());
  const Bitmap ours = RenderSquare(*picture, side);
  const std::optional<Bitmap> theirs = RsvgConvert(path, side, dir);
  ASSERT_TRUE(theirs.has_value());
  // The threshold is 35 dB at 16 pixels and 40 dB at 256.
  EXPECT_GE(Psnr(ours, *theirs), side >= 256 ? 40.0 : 35.0);
}

std::vector<std::pair<testing::NamedSvg, int32_t>> FixturesAtSizes() {
  std::vector<std::pair<testing::NamedSvg, int32_t>> cases;
  for (const testing::NamedSvg& svg : IconLikeSvgs()) {
    // Each fixture runs at both sizes, so there are twice as many cases as fixtures.
    for (const int32_t side : {16, 256}) {
      cases.emplace_back(svg, side);
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(IconLike, VectorPictureMatchesRsvgConvert,
                         ::testing::ValuesIn(FixturesAtSizes()), [](const auto& info) {
                           // Names come out as the fixture name, an underscore and the side, such
                           // as "_16" or "_256" after the name.
                           return std::string(info.param.first.name) + "_" +
                                  std::to_string(info.param.second);
                         });

TEST(VectorPictureRender, DrawsASmallDocumentSharplyAtALargeSize) {
  // 16 x 16 CSS pixels of 4 x 4 squares: drawn at 256 each is 64 x 64 with
  // edges one pixel apart, not a blur of a 16 x 16 raster.
  std::string squares;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      if ((x + y) % 2 == 0) {
        // Squares where x + y is even are filled, a checkerboard. At 256 pixels each 4-unit square
        // is 64 pixels wide.
        squares += "<rect x='" + std::to_string(4 * x) + "' y='" + std::to_string(4 * y) +
                   "' width='4' height='4' fill='#204080'/>";
      }
    }
  }
  const std::string markup = SvgDocument(
      "width='16' height='16'", squares + "<circle cx='8' cy='8' r='5.3' fill='#e0a020'/>");
  const auto picture = FromText(markup);
  ASSERT_TRUE(picture.has_value());
  const Bitmap bitmap = RenderSquare(*picture, 256);
  // Row 2 lies in the top row of squares and above the circle, whose top is at 8 - 5.3 = 2.7
  // units, or pixel 43. Columns 0–63 are filled, 64–127 clear, 128–191 filled and 192–255 clear,
  // so each edge flips between adjacent pixels.
  for (const int32_t edge : {64, 128, 192}) {
    EXPECT_EQ(PixelAt(bitmap, edge - 1, 2), edge == 128 ? 0u : 0xFF204080u) << edge;
    EXPECT_EQ(PixelAt(bitmap, edge, 2), edge == 128 ? 0xFF204080u : 0u) << edge;
  }
  // The skip comes after the sharpness checks, so those run even without rsvg-convert.
  if (!HaveRsvgConvert()) {
    GTEST_SKIP() << "rsvg-convert is not installed";
  }
  TempDir dir;
  WriteBytes(dir.File("small.svg"), BytesOf(markup));
  const std::optional<Bitmap> theirs = RsvgConvert(dir.File("small.svg"), 256, dir);
  ASSERT_TRUE(theirs.has_value());
  EXPECT_GE(Psnr(bitmap, *theirs), 40.0);
}

// A document that refers to a red picture beside it in every way SVG allows.
// rsvg-convert, given the file, follows the reference; a VectorPicture must
// draw the document without it.
TEST(VectorPictureRender, ReadsNothingOutsideTheDocument) {
  TempDir dir;
  const Bitmap red = MakeBitmap(8, 8, [](int32_t, int32_t) { return 0xFFFF0000u; });
  ASSERT_TRUE(testing::WritePicture(red, dir.File("red.png"), "png"));
  WriteBytes(dir.File("red.svg"),
             BytesOf(SvgDocument("width='8' height='8'",
                                 "<rect id='r' width='8' height='8' fill='#f00'/>")));
  WriteBytes(dir.File("red.css"), BytesOf("rect { fill: #f00; }"));
  WriteBytes(
      dir.File("red.xml"),
      BytesOf("<rect xmlns='http://www.w3.org/2000/svg' width='8' height='8' fill='#f00'/>"));
  // An absolute file URL, so the reference does not depend on the document's folder.
  const std::string absolute = "file://" + dir.File("red.png");
  struct Case {
    const char* name;
    std::string markup;
  };
  const std::string size = "width='8' height='8'";
  const Case cases[] = {
      {"SiblingImage", SvgDocument(size, "<image xlink:href='red.png' width='8' height='8'/>")},
      {"FileUrlImage",
       SvgDocument(size, "<image xlink:href='" + absolute + "' width='8' height='8'/>")},
      {"UseOfAnotherFile", SvgDocument(size, "<use xlink:href='red.svg#r'/>")},
      {"XInclude", SvgDocument(size + " xmlns:xi='http://www.w3.org/2001/XInclude'",
                               "<xi:include href='red.xml'/>")},
      {"StyleSheetPi", "<?xml-stylesheet type='text/css' href='red.css'?>" +
                           SvgDocument(size, "<rect width='8' height='8' fill='none'/>")},
      {"CssImport", SvgDocument(size,
                                "<style>@import url(red.css);</style>"
                                "<rect width='8' height='8' fill='none'/>")},
      {"ExternalEntity", "<!DOCTYPE svg [<!ENTITY red SYSTEM '" + dir.File("red.xml") + "'>]>" +
                             SvgDocument(size, "&red;")},
  };
  // Any pixel with a nonzero red byte counts. The documents' own shapes are unfilled and clear
  // pixels are zero, so red can only come from the referenced files.
  const auto drawsRed = [](const Bitmap& bitmap) {
    for (int32_t y = 0; y < bitmap.height(); ++y) {
      for (int32_t x = 0; x < bitmap.width(); ++x) {
        if ((PixelAt(bitmap, x, y) & 0x00FF0000u) != 0) {
          return true;
        }
      }
    }
    return false;
  };
  for (const Case& c : cases) {
    const std::string path = dir.File(std::string(c.name) + ".svg");
    WriteBytes(path, BytesOf(c.markup));
    const auto picture = VectorPicture::Load(path);
    // This case may either load without the entity or be refused; only a red render fails it.
    const bool externalEntity = std::string(c.name) == "ExternalEntity";
    if (externalEntity && !picture) {
      continue;  // an entity that is never defined makes the document damaged: also fine
    }
    ASSERT_TRUE(picture.has_value()) << c.name;
    EXPECT_FALSE(drawsRed(RenderSquare(*picture, 8))) << c.name;
    // The reference is real: a renderer told where the document lives follows it
    // (libxml2 reads no external entity even then).
    if (HaveRsvgConvert() && !externalEntity) {
      const std::optional<Bitmap> theirs = RsvgConvert(path, 8, dir);
      ASSERT_TRUE(theirs.has_value()) << c.name;
      EXPECT_TRUE(drawsRed(*theirs)) << c.name;
    }
  }
}

TEST(VectorPictureRender, GivesTheSameBytesEveryTime) {
  // Two separately loaded pictures and a second render of the first must all agree byte for byte.
  for (const testing::NamedSvg& svg : IconLikeSvgs()) {
    const auto first = FromText(svg.markup);
    const auto second = FromText(svg.markup);
    ASSERT_TRUE(first && second) << svg.name;
    // The rectangle has fractional coordinates and reaches past the left edge. If a render fails,
    // value() throws, which fails the test.
    const Bitmap a = first->Render(40, 24, -3.5, 1.25, 47, 21.5).value();
    const Bitmap b = second->Render(40, 24, -3.5, 1.25, 47, 21.5).value();
    const Bitmap c = first->Render(40, 24, -3.5, 1.25, 47, 21.5).value();
    for (int32_t y = 0; y < 24; ++y) {
      for (int32_t x = 0; x < 40; ++x) {
        ASSERT_EQ(PixelAt(a, x, y), PixelAt(b, x, y)) << svg.name;
        ASSERT_EQ(PixelAt(a, x, y), PixelAt(c, x, y)) << svg.name;
      }
    }
  }
}

}  // namespace
}  // namespace zelmor
