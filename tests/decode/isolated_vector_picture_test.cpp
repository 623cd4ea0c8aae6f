// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/isolated_vector_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/vector_draw_messages.h"
#include "tests/support/hostile_svgs.h"
#include "tests/support/picture_writer.h"
#include "tests/support/svg_documents.h"
#include "tests/support/temp_dir.h"

namespace zelmor {
namespace {

// The helper draws what the calling process would: the same size, and the
// same bytes on every canvas, stretched, placed inside or reaching past.
TEST(IsolatedVectorPicture, DrawsTheBytesVectorPictureDraws) {
  testing::TempDir dir;
  const std::vector<VectorCanvas> canvases = {
      {256, 256, 0, 0, 256, 256}, {48, 48, 0, 6.5, 48, 35}, {16, 16, -3.25, -1, 22.5, 18}};
  for (const testing::NamedSvg& svg : testing::IconLikeSvgs()) {
    const std::string path = dir.File(std::string(svg.name) + ".svg");
    testing::WriteBytes(path, std::vector<uint8_t>(svg.markup.begin(), svg.markup.end()));
    const auto here = VectorPicture::Load(path);
    // Both loaders read the same file just written, so any difference in size or pixels comes from
    // the isolated path alone.
    const auto isolated = IsolatedVectorPicture::Load(path);
    ASSERT_TRUE(here.has_value()) << svg.name;
    ASSERT_TRUE(isolated.has_value()) << svg.name;
    EXPECT_EQ(isolated->width(), here->width()) << svg.name;
    EXPECT_EQ(isolated->height(), here->height()) << svg.name;
    // One call draws every canvas and returns one optional per canvas in request order; the loop
    // below pairs index i with a direct render of canvases[i].
    const std::vector<std::optional<Bitmap>> drawn = isolated->Render(canvases);
    ASSERT_EQ(drawn.size(), canvases.size());
    for (std::size_t i = 0; i < canvases.size(); ++i) {
      const VectorCanvas& c = canvases[i];
      const auto expected = here->Render(c.width, c.height, c.x, c.y, c.w, c.h);
      ASSERT_TRUE(expected.has_value());
      ASSERT_TRUE(drawn[i].has_value()) << svg.name << " canvas " << i;
      // SameBytes allows no tolerance: each byte of the isolated drawing must equal the direct
      // one.
      EXPECT_TRUE(testing::SameBytes(*drawn[i], *expected)) << svg.name << " canvas " << i;
    }
  }
}

TEST(IsolatedVectorPicture, SaysWhyADocumentIsRefused) {
  testing::TempDir dir;
  struct Case {
    const char* name;
    std::string markup;
    VectorRefusal refusal;
  };
  // Two cases expect kUnreadable: text that is no SVG at all, and the document built without size
  // attributes. Two expect kTooComplex: a flood of a million text items, and an embedded 30000 x
  // 30000 PNG.
  const Case cases[] = {
      {"NoSvg", "plain words", VectorRefusal::kUnreadable},
      {"NoSize", testing::SvgDocument("", "<rect width='4' height='4'/>"),
       VectorRefusal::kUnreadable},
      {"TextFlood", testing::TextFloodSvg(1000000), VectorRefusal::kTooComplex},
      {"HugeEmbeddedPng", testing::EmbeddedPictureSvg("png", 30000, 30000),
       VectorRefusal::kTooComplex},
  };
  for (const Case& c : cases) {
    const std::string path = dir.File("refused.svg");
    testing::WriteBytes(path, std::vector<uint8_t>(c.markup.begin(), c.markup.end()));
    VectorRefusal refusal = c.refusal == VectorRefusal::kUnreadable ? VectorRefusal::kTooComplex
                                                                   : VectorRefusal::kUnreadable;
    EXPECT_FALSE(IsolatedVectorPicture::Load(path, &refusal).has_value()) << c.name;
    EXPECT_EQ(refusal, c.refusal) << c.name;
  }
}

TEST(VectorDrawMessages, AnswersAreReadOnlyWhenWhole) {
  const std::vector<VectorCanvas> canvases = {{2, 1, 0, 0, 2, 1}, {3, 3, 0, 0, 3, 3}};
  std::optional<Bitmap> first(std::in_place, 2, 1);
  // One nonzero byte in the 2 x 1 bitmap shows that the reply carries pixel bytes, not only sizes.
  first->row(0)[5] = 0x7F;
  std::vector<uint8_t> reply;
  AppendDrawnCanvas(first, reply);
  AppendDrawnCanvas(std::nullopt, reply);
  AppendReplyEnd(reply);
  // The second canvas was sent as nullopt, so its 3 x 3 x 4 = 36 pixel bytes are absent;
  // everything else in the reply reaches the maximum MaxReplyBytes allows.
  EXPECT_EQ(reply.size(), MaxReplyBytes(canvases) - 3 * 3 * 4);

  const auto read = ReadDrawReply(reply, canvases);
  ASSERT_TRUE(read.has_value());
  ASSERT_TRUE((*read)[0].has_value());
  EXPECT_TRUE(testing::SameBytes(*(*read)[0], *first));
  EXPECT_FALSE((*read)[1].has_value());

  // Three damaged copies of the reply: one byte short, one byte extra, and the first byte set to
  // 2. ReadDrawReply must refuse each one whole, with no partial result.
  std::vector<uint8_t> cut(reply.begin(), reply.end() - 1);
  std::vector<uint8_t> longer = reply;
  longer.push_back(0);
  std::vector<uint8_t> badMarker = reply;
  badMarker[0] = 2;
  for (const auto& bad : {cut, longer, badMarker}) {
    EXPECT_FALSE(ReadDrawReply(bad, canvases).has_value());
  }
  // One canvas fewer than asked for.
  EXPECT_FALSE(ReadDrawReply(reply, std::vector<VectorCanvas>{canvases[0]}).has_value());

  // Round trips of the other two message kinds, checking that fractional values such as width 12.5
  // and w 3.0 survive.
  const auto measured = ReadMeasured(WriteMeasured({true, 12.5, 3}));
  ASSERT_TRUE(measured.has_value());
  EXPECT_TRUE(measured->loaded);
  EXPECT_EQ(measured->width, 12.5);
  const auto sent = ReadCanvases(WriteCanvases(canvases));
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(sent->size(), 2u);
  EXPECT_EQ((*sent)[1].w, 3.0);
}

}  // namespace
}  // namespace zelmor
