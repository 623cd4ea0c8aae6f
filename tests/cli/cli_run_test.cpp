// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QStringList>

#include "decode/picture_file.h"
#include "overlay/decode_icon_entry.h"
#include "overlay/ico_reader.h"
#include "tests/support/hostile_svgs.h"
#include "tests/support/library_picture_writer.h"
#include "tests/support/picture_writer.h"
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

// Writes a 24x24 opaque green PNG under the given name in dir. A failed save only fails the
// expectation, and the path is returned either way.
std::string WritePng(const TempDir& dir, const std::string& name) {
  QImage image(24, 24, QImage::Format_ARGB32);
  image.fill(QColor(10, 200, 30, 255));
  const std::string path = dir.File(name);
  EXPECT_TRUE(image.save(Q(path)));
  return path;
}

// With no -o, the output goes beside the input, named after its stem with 生成 and .ico added, and
// that path is printed alone on stdout. The value -s all yields eight entries.
TEST(CliRun, ConvertsWithTheDerivedOutputAndPrintsIt) {
  TempDir dir;
  const std::string input = WritePng(dir, "logo.png");
  const CliResult run = RunCli({Q(input), "-s", "all", "-d", "8"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string output = dir.File("logo生成.ico");
  EXPECT_EQ(run.out, output + "\n");
  EXPECT_EQ(run.err, "");
  const auto file = ReadBytes(output);
  ASSERT_GE(file.size(), 6u);
  // The entry count is the little-endian 16-bit field at offset 4 of the ICO header, so byte 4
  // holds its low byte: 8 here.
  EXPECT_EQ(file[4], 8) << "eight entries";
}

// A phone photo as HEIC, stored sideways with a quarter-turn in its irot box:
// every size is written and the icon is upright.
TEST(CliRun, ConvertsATurnedHeicUpright) {
  TempDir dir;
  // Upright: red on the left half, blue on the right.
  const Bitmap upright = testing::MakeBitmap(
      32, 32, [](int32_t x, int32_t) { return x < 16 ? 0xFFFF0000u : 0xFF0000FFu; });
  const std::string input = dir.File("photo.heic");
  ASSERT_TRUE(testing::WriteHeic(upright, input, {6, true, {}}));
  const std::string output = dir.File("photo.ico");
  const CliResult run = RunCli({Q(input), "-s", "all", "-o", Q(output)});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::optional<IcoFileImage> icon = ReadIcoFile(output);
  ASSERT_TRUE(icon.has_value());
  ASSERT_EQ(icon->entryCount, 8u);
  const ImagingSession imaging;
  for (uint32_t i = 0; i < icon->entryCount; ++i) {
    const auto block = IconEntryBytes(*icon, i);
    ASSERT_TRUE(block.has_value());
    int32_t width = 0;
    int32_t height = 0;
    const std::optional<Bitmap> entry =
        DecodeIconEntry(block->data(), static_cast<uint32_t>(block->size()), width, height);
    ASSERT_TRUE(entry.has_value());
    // Samples the left and right edges at mid-height. Only an upright icon has red on the left and
    // blue on the right there. If the turn were left out, the halves would lie top and bottom, and
    // both samples would fall on one colour.
    EXPECT_EQ(testing::PixelAt(*entry, 0, height / 2), 0xFFFF0000u) << "entry " << width;
    EXPECT_EQ(testing::PixelAt(*entry, width - 1, height / 2), 0xFF0000FFu) << "entry " << width;
  }
}

// Inputs are handled in the order given. Each failure is one stderr line, "zelmor-cli: PATH:
// message", and any failure makes the status 1. The good input is still converted, and only its
// output path is printed.
TEST(CliRun, AFailingInputIsReportedAndTheOthersStillRun) {
  TempDir dir;
  const std::string good = WritePng(dir, "good.png");
  const std::string missing = dir.File("missing.png");
  const std::string text = dir.File("notes.png");
  // A two-byte file named .png: the extension does not make it a picture, so it is reported as
  // unsupported or damaged rather than missing.
  WriteBytes(text, {'h', 'i'});
  const CliResult run = RunCli({Q(missing), Q(text), Q(good)});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "zelmor-cli: " + missing + ": File does not exist.\n" + "zelmor-cli: " + text +
                         ": Unsupported or damaged image file.\n");
  EXPECT_EQ(run.out, dir.File("good生成.ico") + "\n");
}

// A document past the bounds of a drawing fails alone and in a merge, with
// the same message, exit status 1 and nothing written.
TEST(CliRun, ADrawingTooComplexFailsAloneAndInAMerge) {
  TempDir dir;
  const std::string good = WritePng(dir, "good.png");
  const std::string svg = dir.File("huge.svg");
  const std::string markup = testing::EmbeddedPictureSvg("png", 30000, 30000);
  WriteBytes(svg, std::vector<uint8_t>(markup.begin(), markup.end()));
  const std::string message = "zelmor-cli: " + svg + ": the drawing is too complex\n";

  // Alone, the drawing fails with status 1, one stderr line and nothing on stdout.
  CliResult run = RunCli({Q(svg), "-s", "all"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, message);
  EXPECT_EQ(run.out, "");
  // In a merge (-m), the valid PNG does not rescue the run: the same single message is printed,
  // and merged.ico is never created, as the listing below shows.
  run = RunCli({"-m", Q(good), Q(svg), "-s", "all", "-o", Q(dir.File("merged.ico"))});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, message);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"good.png", "huge.svg"}));
}

// Three refusals from parsing: no input at all, a depth of 7, and -o with two inputs. Each exits 2
// with the help hint on stderr and prints nothing on stdout.
TEST(CliRun, UsageErrorsExitTwoWithAHint) {
  for (const QStringList& args : {QStringList{}, QStringList{"-d", "7", "x.png"},
                                  QStringList{"-o", "o.ico", "a.png", "b.png"}}) {
    const CliResult run = RunCli(args);
    EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
    EXPECT_NE(run.err.find("Try 'zelmor-cli --help'"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// --help must document the -l syntax, and --version prints exactly one line.
TEST(CliRun, HelpAndVersionSucceed) {
  CliResult run = RunCli({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("--lines MIN-MAX"), std::string::npos);
  run = RunCli({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "zelmor-cli 1.0\n");
}

// Two runs with the same -l, -c and --seed must give byte-identical files. The plain run must
// differ from them, which proves the lines are really drawn; otherwise the equality would hold
// trivially.
TEST(CliRun, TheSameSeedGivesTheSameLines) {
  TempDir dir;
  const std::string input = WritePng(dir, "p.png");
  const QStringList common{Q(input), "-s", "32,16", "-l", "5-10", "-c", "0000FF", "--seed", "7"};
  ASSERT_EQ(RunCli(common + QStringList{"-o", Q(dir.File("a.ico"))}).status, 0);
  ASSERT_EQ(RunCli(common + QStringList{"-o", Q(dir.File("b.ico"))}).status, 0);
  ASSERT_EQ(RunCli({Q(input), "-s", "32,16", "-o", Q(dir.File("plain.ico"))}).status, 0);
  EXPECT_EQ(ReadBytes(dir.File("a.ico")), ReadBytes(dir.File("b.ico")));
  EXPECT_NE(ReadBytes(dir.File("a.ico")), ReadBytes(dir.File("plain.ico")));
}

TEST(CliRun, IcoInputsGoToTheOverlayEngine) {
  TempDir dir;
  const std::string input = WritePng(dir, "p.png");
  const std::string ico = dir.File("App.ICO");
  // Builds a two-entry .ico (32 and 16 px at 4 bits) to feed back in; the upper-case extension
  // still counts as an icon.
  ASSERT_EQ(RunCli({Q(input), "-s", "32,16", "-d", "4", "-o", Q(ico)}).status, 0);
  // For an icon input, -s 256 adds no entry and -d 8 does not set the depth: the two existing
  // entries are kept.
  const CliResult run = RunCli({Q(ico), "-l", "5-10", "-s", "256", "-d", "8"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string output = dir.File("App生成.ico");
  EXPECT_EQ(run.out, output + "\n");
  const auto file = ReadBytes(output);
  // 38 is the 6-byte header plus two 16-byte directory entries. Each entry's width is at its
  // offset 0 and its bit count at offset 6, so entry 0 starts at 6 and entry 1 at 22.
  ASSERT_GE(file.size(), 38u);
  EXPECT_EQ(file[4], 2) << "-s plays no part for icons";
  EXPECT_EQ(file[6 + 6], 32) << "entries come back at 32 bits";
  EXPECT_EQ(file[6], 32);
  EXPECT_EQ(file[6 + 16], 16);
}

// The failure to create the output is reported against the input's path, with status 1.
TEST(CliRun, AnOutputThatCannotBeCreatedFailsTheInput) {
  TempDir dir;
  const std::string input = WritePng(dir, "p.png");
  // /proc takes no new files: creating the output fails before any work.
  const CliResult run = RunCli({Q(input), "-o", "/proc/zelmor-test.ico"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "zelmor-cli: " + input + ": Failed to create output icon file.\n");
}

}  // namespace
}  // namespace zelmor
