// SPDX-License-Identifier: GPL-3.0-or-later
// zelmor-cli writing cursors, macOS families and the web's icon set: what
// lands on disk, what is printed, and that a failure leaves a folder as it was.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <set>

#include "encoding/icns_format.h"
#include "overlay/ico_reader.h"
#include "tests/cli/cli_process.h"
#include "tests/support/temp_dir.h"

namespace zelmor {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

using testing::CliResult;
using testing::Q;
using testing::RunCli;

std::string WritePng(const TempDir& dir, const std::string& name, int side) {
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  for (int y = side / 4; y < side * 3 / 4; ++y) {
    for (int x = side / 4; x < side * 3 / 4; ++x) {
      image.setPixelColor(x, y, QColor(200, 40, 10));
    }
  }
  const std::string path = dir.File(name);
  EXPECT_TRUE(image.save(Q(path)));
  return path;
}

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

const std::string kLinks =
    "<link rel=\"icon\" href=\"favicon.ico\" sizes=\"16x16 32x32 48x48\">\n"
    "<link rel=\"apple-touch-icon\" href=\"apple-touch-icon.png\">\n"
    "<link rel=\"manifest\" href=\"site.webmanifest\">\n";

TEST(FaviconCli, WritesTheSetAndPrintsItsLinks) {
  TempDir dir;
  const std::string master = WritePng(dir, "logo.png", 300);
  const std::string site = dir.File("site");
  std::filesystem::create_directory(site);
  const CliResult run = RunCli({"--favicon", Q(site), Q(master), "--background", "2040A0"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, kLinks);
  EXPECT_EQ(Names(site), (std::set<std::string>{"favicon.ico", "apple-touch-icon.png",
                                                "icon-192.png", "icon-512.png",
                                                "site.webmanifest"}));

  const std::optional<IcoFileImage> ico = ReadIcoFile(site + "/favicon.ico");
  ASSERT_TRUE(ico);
  ASSERT_EQ(ico->entryCount, 3);
  for (uint32_t i = 0; i < 3; ++i) {
    const IcoDirEntry entry = ReadIcoDirEntry(ico->bytes, i);
    EXPECT_EQ(entry.width, (std::array<int, 3>{48, 32, 16}[i]));
    EXPECT_EQ(entry.bitCount, 32);
  }
  for (const auto& [name, side] :
       std::vector<std::pair<std::string, int>>{{"icon-192.png", 192}, {"icon-512.png", 512}}) {
    const QImage png(Q(site + "/" + name));
    EXPECT_EQ(png.size(), QSize(side, side)) << name;
    EXPECT_EQ(png.pixelColor(side / 2, side / 2), QColor(200, 40, 10)) << name;
    EXPECT_EQ(png.pixelColor(0, 0).alpha(), 0) << name;
  }
  // Opaque: the background in the margin and behind the transparent corners,
  // the picture inset by 16 px.
  const QImage touch(Q(site + "/apple-touch-icon.png"));
  ASSERT_EQ(touch.size(), QSize(180, 180));
  EXPECT_TRUE(touch.pixelColor(0, 0) == QColor(0x20, 0x40, 0xA0));
  EXPECT_TRUE(touch.pixelColor(20, 20) == QColor(0x20, 0x40, 0xA0));
  EXPECT_TRUE(touch.pixelColor(90, 90) == QColor(200, 40, 10));
  for (int y = 0; y < 180; ++y) {
    for (int x = 0; x < 180; ++x) {
      ASSERT_EQ(touch.pixelColor(x, y).alpha(), 255) << x << "," << y;
    }
  }
}

TEST(FaviconCli, AnSvgMasterIsCopiedAndLinked) {
  TempDir dir;
  const std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
      "<rect width=\"10\" height=\"10\" fill=\"#0a0\"/></svg>\n";
  const std::string master = dir.File("logo.svg");
  WriteBytes(master, std::vector<uint8_t>(svg.begin(), svg.end()));
  const CliResult run = RunCli({"--favicon", Q(dir.path()), Q(master)});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "<link rel=\"icon\" href=\"favicon.ico\" sizes=\"16x16 32x32 48x48\">\n"
            "<link rel=\"icon\" href=\"icon.svg\" type=\"image/svg+xml\">\n"
            "<link rel=\"apple-touch-icon\" href=\"apple-touch-icon.png\">\n"
            "<link rel=\"manifest\" href=\"site.webmanifest\">\n");
  EXPECT_EQ(ReadBytes(dir.File("icon.svg")), std::vector<uint8_t>(svg.begin(), svg.end()));
  const std::vector<uint8_t> manifest = ReadBytes(dir.File("site.webmanifest"));
  EXPECT_EQ(std::string(manifest.begin(), manifest.end()),
            "{\n  \"icons\": [\n"
            "    {\"src\": \"icon-192.png\", \"sizes\": \"192x192\", \"type\": \"image/png\"},\n"
            "    {\"src\": \"icon-512.png\", \"sizes\": \"512x512\", \"type\": \"image/png\"},\n"
            "    {\"src\": \"icon.svg\", \"sizes\": \"any\", \"type\": \"image/svg+xml\"}\n"
            "  ]\n}\n");
  // Drawn from the vector at 512, not scaled up from 10 px: a sharp edge.
  const QImage large(Q(dir.File("icon-512.png")));
  EXPECT_EQ(large.pixelColor(511, 511), QColor(0, 0xAA, 0));
}

// One file that cannot be written fails the set before any file is replaced:
// the folder keeps what it had and no temporary file.
TEST(FaviconCli, AFailureLeavesTheFolderAsItWas) {
  TempDir dir;
  const std::string master = WritePng(dir, "logo.png", 64);
  const std::string site = dir.File("site");
  std::filesystem::create_directories(site + "/icon-512.png");
  WriteBytes(site + "/favicon.ico", {1, 2, 3});
  const CliResult run = RunCli({"--favicon", Q(site), Q(master)});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "zelmor-cli: " + site + "/icon-512.png: Failed to create output icon file.\n");
  EXPECT_EQ(Names(site), (std::set<std::string>{"favicon.ico", "icon-512.png"}));
  EXPECT_EQ(ReadBytes(site + "/favicon.ico"), (std::vector<uint8_t>{1, 2, 3}));

  // A master that is no picture fails with today's message, and a missing
  // folder with its own.
  const std::string text = dir.File("notes.png");
  WriteBytes(text, {'h', 'i'});
  const CliResult bad = RunCli({"--favicon", Q(site), Q(text)});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "zelmor-cli: " + text + ": Unsupported or damaged image file.\n");
  const CliResult nowhere = RunCli({"--favicon", Q(dir.File("none")), Q(master)});
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_EQ(nowhere.err, "zelmor-cli: " + master + ": The output folder does not exist.\n");
  EXPECT_EQ(Names(site), (std::set<std::string>{"favicon.ico", "icon-512.png"}));
}

TEST(IcnsCli, SmallMasterIsDrawnWithOneWarning) {
  TempDir dir;
  const std::string master = WritePng(dir, "small.png", 40);
  const std::string output = dir.File("small.icns");
  const CliResult run = RunCli({Q(master), "-o", Q(output), "-s", "16,64,512"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, output + "\n");
  EXPECT_EQ(run.err, "zelmor-cli: " + master +
                         ": The picture is 40x40, smaller than the 512 px image; it is drawn "
                         "enlarged.\n");
  const auto elements = ReadIcnsFile(ReadBytes(output));
  ASSERT_TRUE(elements);
  EXPECT_EQ(elements->size(), 5u) << "icp4, icp6, ic12, ic09, ic14";
}

// An icon given to be written as a cursor is a source, not redrawn: its
// entries feed the sizes, and no lines are drawn.
TEST(CursorCli, AnIconBecomesACursor) {
  TempDir dir;
  const std::string master = WritePng(dir, "arrow.png", 64);
  const std::string icon = dir.File("arrow.ico");
  ASSERT_EQ(RunCli({Q(master), "-o", Q(icon), "-s", "32,16"}).status, 0);
  const std::string cursor = dir.File("arrow.cur");
  const CliResult run = RunCli({Q(icon), "-o", Q(cursor), "-s", "32,16", "--hotspot", "31,0"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<uint8_t> expected = ReadBytes(icon);
  expected[2] = 2;
  expected[6 + 4] = 31;  // 32 px: the hotspot as given, the source being 32 px
  expected[6 + 6] = 0;
  expected[22 + 4] = 15;  // 16 px: 15.5 rounds to 16, kept inside the image
  expected[22 + 6] = 0;
  // The directory is the icon's but for the type and the hotspots; the blocks
  // are the entries re-encoded (fully transparent pixels may lose their colour).
  const std::vector<uint8_t> written = ReadBytes(cursor);
  ASSERT_EQ(written.size(), expected.size());
  EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + 38),
            std::vector<uint8_t>(expected.begin(), expected.begin() + 38));
}

}  // namespace
}  // namespace zelmor
