// SPDX-License-Identifier: GPL-3.0-or-later
// Extraction through files: what is written, under which names, and that a
// damaged input writes nothing.
#include "extract/extract_icons.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "decode/picture_file.h"
#include "encoding/png_stream.h"
#include "overlay/shown_entry.h"
#include "platform/messages.h"
#include "tests/extract/extract_fixtures.h"
#include "tests/support/ico_builder.h"
#include "tests/support/message_recorder.h"
#include "tests/support/pe_builder.h"
#include "tests/support/temp_dir.h"

namespace zelmor {
namespace {

using testing::IcoBuilder;
using testing::PeBuilder;
using testing::RecordedMessage;
using testing::TempDir;
using Bytes = std::vector<uint8_t>;

// Each row is compared only over its first 4 * width bytes, four per pixel, so anything a row
// holds beyond that is not looked at.
bool SamePixels(const Bitmap& a, const Bitmap& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int32_t y = 0; y < a.height(); ++y) {
    for (int32_t x = 0; x < 4 * a.width(); ++x) {
      if (a.row(y)[x] != b.row(y)[x]) return false;
    }
  }
  return true;
}

// `imaging` is declared first, so it is built before the other members and outlives them. `names`
// and `written` live for the whole test, so repeated Extract calls share the claimed names and add
// to one list of written paths.
class ExtractIconsTest : public ::testing::Test {
 protected:
  // Runs the engine on `bytes` written as `name`; the outputs go to out/.
  bool Extract(const std::string& name, const Bytes& bytes) {
    const std::string input = in.File(name);
    testing::WriteBytes(input, bytes);
    // The output folder is always `out`. `written` receives the full path of each file written, in
    // order.
    return ExtractIcons(input, out.path().string(), names, written);
  }

  ImagingSession imaging;
  TempDir in;
  TempDir out;
  ExtractNames names;
  std::vector<std::string> written;
  testing::MessageRecorder recorder;
};

TEST_F(ExtractIconsTest, IconEntriesBecomePngsOfThePixelsAsShown) {
  // A 32-bit entry with alpha under set mask bits, an 8-bit one, a 32-bit
  // one without alpha, and a PNG; two of them 16x16 at 32 bits.
  const Bytes soft = testing::SoftIcon({16}, 32, 1);
  // The first 22 bytes are the 6-byte header and the one 16-byte directory entry, so only the
  // image block is left.
  const Bytes block32(soft.begin() + 22, soft.end());
  const Bytes eight = testing::SoftIcon({24}, 8, 2);
  const Bytes block8(eight.begin() + 22, eight.end());
  testing::BitmapEntryBuilder noAlpha(16, 16, 32);
  noAlpha.Pixel(1, 1, 0x00FF0000).Transparent(0, 0);
  const Bytes disc = testing::SoftDisc(20, 7);
  // 80 is the stride: 20 pixels of four bytes.
  const Bytes png = EncodePngStream(disc.data(), 20, 20, 80);
  const std::vector<Bytes> blocks = {block32, block8, noAlpha.Build(), png};
  IcoBuilder builder;
  for (const Bytes& block : blocks) builder.Add(block);
  // The third block has the same size and depth as the first, so its name gets "-2". The PNG entry
  // is named with 32 bits.
  ASSERT_TRUE(Extract("app.ico", builder.Build()));
  EXPECT_EQ(recorder.messages(), std::vector<RecordedMessage>{});
  const std::string folder = out.path().string();
  EXPECT_EQ(written, (std::vector<std::string>{
                         folder + "/app-16x16-32.png", folder + "/app-24x24-8.png",
                         folder + "/app-16x16-32-2.png", folder + "/app-20x20-32.png"}));
  // The i-th written file belongs to the i-th block, so the files come out in directory order and
  // each must match what the entry shows when decoded.
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(i);
    const Bytes file = testing::ReadBytes(written[i]);
    const std::optional<Bitmap> saved = DecodePngBytes(file.data(), file.size());
    const std::optional<Bitmap> shown =
        DecodeIconEntryAsShown(blocks[i].data(), static_cast<uint32_t>(blocks[i].size()));
    ASSERT_TRUE(saved && shown);
    EXPECT_TRUE(SamePixels(*saved, *shown));
    // RGBA, colour type 6.
    EXPECT_EQ(file[25], 6);
  }
}

TEST_F(ExtractIconsTest, CursorsAndPngEntriesToo) {
  const Bytes soft = testing::SoftIcon({16}, 4, 3);
  // Type(2) marks the directory as a cursor. The 4-bit image still gives the name its size and
  // depth.
  const Bytes cursor = IcoBuilder().Type(2).Add(Bytes(soft.begin() + 22, soft.end())).Build();
  ASSERT_TRUE(Extract("pointer.cur", cursor));
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0], out.path().string() + "/pointer-16x16-4.png");
}

TEST_F(ExtractIconsTest, ProgramIconGroupsBecomeIconsByteForByte) {
  const Bytes first = testing::SoftIcon({32, 16}, 24, 4);
  const Bytes second = testing::SoftIcon({48}, 32, 5);
  PeBuilder pe;
  AddIconGroup(pe, 101, first, 1);
  // This group's images are numbered from 3, after the first group's two. Its name carries path
  // separators.
  AddIconGroup(pe, 0, second, 3, u"../../evil");
  ASSERT_TRUE(Extract("tool.dll", pe.Build()));
  EXPECT_EQ(recorder.messages(), std::vector<RecordedMessage>{});
  // The group's name cannot lead out of the folder.
  EXPECT_EQ(out.List(), (std::vector<std::string>{"tool-.._.._evil.ico", "tool-101.ico"}));
  EXPECT_EQ(testing::ReadBytes(out.File("tool-101.ico")), first);
  EXPECT_EQ(testing::ReadBytes(out.File("tool-.._.._evil.ico")), second);
}

struct BadInput {
  const char* name;
  Bytes bytes;
  const char* message;
};

TEST_F(ExtractIconsTest, ADamagedInputIsNamedAndWritesNothing) {
  const Bytes soft = testing::SoftIcon({16}, 32, 6);
  // The second entry is 50 zero bytes, which decode as nothing, so the whole file fails and the
  // sound first entry is not written.
  Bytes cut = IcoBuilder().Add(Bytes(soft.begin() + 22, soft.end())).Add(Bytes(50, 0)).Build();
  PeBuilder missing;
  AddIconGroup(missing, 1, soft, 1);
  AddIconGroup(missing, 2, soft, 2);
  Bytes program = missing.Build();
  // The second group's image is gone: the first group is not written either.
  program.resize(program.size() - 0x200);
  // short.ico claims three entries but holds no directory. long.ico declares 5000 bytes but
  // carries 50. plain.exe holds only a type 16 resource.
  const BadInput cases[] = {
      {"text.ico", Bytes(40, 'x'), "Not an icon, cursor or Windows program file."},
      {"empty.ico", IcoBuilder().Build(), "The file holds no images."},
      {"short.ico", IcoBuilder().Count(3).Build(),
       "The file's directory of 3 entries runs past its end."},
      {"second.ico", cut, "Entry 1 does not decode."},
      {"long.ico",
       IcoBuilder().Add({.data = Bytes(50, 0), .bytesInRes = 5000, .imageOffset = {}}).Build(),
       "Entry 0 reaches past the end of the file."},
      {"plain.exe", PeBuilder().Add(16, 1, 0, Bytes(8, 1)).Build(),
       "The program file holds no icons."},
      {"cut.exe", program, "The program file's resource section reaches past its end."},
  };
  // Each case gets its own recorder, and exactly one error message is expected on it per case.
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MessageRecorder messages;
    EXPECT_FALSE(Extract(c.name, c.bytes));
    EXPECT_EQ(messages.messages(),
              (std::vector<RecordedMessage>{{c.message, MessageIcon::kError}}));
  }
  // Seven failed inputs leave `written` empty and the output folder bare.
  EXPECT_TRUE(written.empty());
  EXPECT_TRUE(out.List().empty());
  // A path with no file behind it fails too. No message is checked here.
  EXPECT_FALSE(ExtractIcons(in.File("none.ico"), out.path().string(), names, written));
}

TEST(ExtractNamesTest, RepeatsGetANumberAndPartsStayInTheFolder) {
  ExtractNames names;
  EXPECT_EQ(names.Claim("a-16x16-32", ".png"), "a-16x16-32.png");
  // A repeated stem takes the next free number, starting at 2.
  EXPECT_EQ(names.Claim("a-16x16-32", ".png"), "a-16x16-32-2.png");
  EXPECT_EQ(names.Claim("a-16x16-32", ".png"), "a-16x16-32-3.png");
  // The name "a-16x16-32-2.png" was already handed out by the numbering above, so this stem also
  // needs a suffix. Claims are checked against whole names, not only stems.
  EXPECT_EQ(names.Claim("a-16x16-32-2", ".png"), "a-16x16-32-2-2.png");
  EXPECT_EQ(names.Claim("a-1", ".ico"), "a-1.ico");
  // Slash, backslash and colon become '_'. ".." gains a leading '_'. An empty part becomes "_".
  // Control bytes become one '_' each. UTF-8 beyond ASCII is kept.
  const std::pair<std::string, std::string> parts[] = {
      {"APP", "APP"}, {"a/b\\c:d", "a_b_c_d"}, {"..", "_.."},
      {"", "_"},      {"\x01\x7f", "__"},      {"\xe5\x9b\xbe", "\xe5\x9b\xbe"},
  };
  for (const auto& [part, safe] : parts) {
    EXPECT_EQ(SafeNamePart(part), safe) << part;
  }
}

}  // namespace
}  // namespace zelmor
