// SPDX-License-Identifier: GPL-3.0-or-later
// The output kind from -o's extension, --hotspot, --favicon and --background:
// what each takes, and the usage errors for what it refuses.
#include <gtest/gtest.h>

#include "cli/cli_options.h"

namespace zelmor::cli {
namespace {

// Takes the arguments by value so each test can pass a braced list. On refusal the result is empty
// and the message is left in error.
std::optional<CliOptions> Parse(std::vector<std::string> args, std::string& error) {
  return ParseCliOptions(args, error);
}

// The kind comes from -o's extension regardless of case. An .icns with no -s takes its whole
// family, largest first, and a given list is reordered the same way: 16,1024,32 becomes
// 1024,32,16.
TEST(IconKindOptions, OutputExtensionPicksTheKindAndIcnsTakesItsWholeFamily) {
  std::string error;
  auto icns = Parse({"-o", "App.ICNS", "in.png"}, error);
  ASSERT_TRUE(icns) << error;
  EXPECT_EQ(icns->kind, IconFileKind::kIcns);
  EXPECT_EQ(icns->sizes, (std::vector<int32_t>{1024, 512, 256, 128, 64, 32, 16}));
  icns = Parse({"-o", "a.icns", "-s", "16,1024,32", "in.png"}, error);
  ASSERT_TRUE(icns) << error;
  EXPECT_EQ(icns->sizes, (std::vector<int32_t>{1024, 32, 16}));

  // 65535 is accepted as the upper bound of a hotspot coordinate. A .cur still accepts -d and
  // --png, and it defaults to a single 48 px size.
  auto cursor = Parse({"-o", "a.cur", "--hotspot", "3,65535", "-d", "4", "--png", "32", "in.png"},
                      error);
  ASSERT_TRUE(cursor) << error;
  EXPECT_EQ(cursor->kind, IconFileKind::kCur);
  EXPECT_EQ(cursor->hotspotX, 3);
  EXPECT_EQ(cursor->hotspotY, 65535);
  EXPECT_EQ(cursor->sizes, std::vector<int32_t>{48});

  // Only the last extension counts, so a.icns.ico is an .ico. With no -o at all, the kind is .ico
  // too.
  auto icon = Parse({"-o", "a.icns.ico", "in.png"}, error);
  ASSERT_TRUE(icon) << error;
  EXPECT_EQ(icon->kind, IconFileKind::kIco);
  EXPECT_EQ(Parse({"in.png"}, error)->kind, IconFileKind::kIco);
}

// The folder and master are the two values following --favicon and are not counted as inputs. The
// background is parsed from hex into 0xRRGGBB and defaults to white (0xFFFFFF).
TEST(IconKindOptions, FaviconTakesAFolderAMasterAndABackground) {
  std::string error;
  auto favicon = Parse({"--favicon", "site", "logo.svg", "--background", "102030", "--fit",
                        "contain"},
                       error);
  ASSERT_TRUE(favicon) << error;
  EXPECT_EQ(favicon->faviconFolder, "site");
  EXPECT_EQ(favicon->faviconMaster, "logo.svg");
  EXPECT_EQ(favicon->background, 0x102030u);
  EXPECT_EQ(favicon->fit, FitMode::kContain);
  EXPECT_TRUE(favicon->inputs.empty());
  EXPECT_EQ(Parse({"--favicon", "site", "logo.png"}, error)->background, 0xFFFFFFu);
}

// Each case pairs an argument list with its exact message. An .icns refuses any depth below 32
// anywhere in the -d list, any --png, sizes outside its family, and "all". .ico and .cur allow 1
// to 256. --hotspot needs a .cur and two whole numbers from 0 to 65535. --background needs
// --favicon and six hex digits. --favicon needs both of its values and refuses other inputs, -s,
// -o and -l.
TEST(IconKindOptions, RefusesWhatTheKindCannotHold) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-o", "a.icns", "-d", "8", "in.png"},
       "-d below 32 is for .ico and .cur files: an .icns holds 32-bit PNG images only"},
      {{"-o", "a.icns", "-d", "32,24", "in.png"},
       "-d below 32 is for .ico and .cur files: an .icns holds 32-bit PNG images only"},
      {{"-o", "a.icns", "--png", "256", "in.png"},
       "--png is for .ico and .cur files: every .icns image is a PNG already"},
      {{"-o", "a.icns", "-s", "48", "in.png"},
       "bad size list '48' for .icns: use 16, 32, 64, 128, 256, 512 or 1024"},
      {{"-o", "a.icns", "-s", "all", "in.png"},
       "bad size list 'all' for .icns: use 16, 32, 64, 128, 256, 512 or 1024"},
      {{"-o", "a.ico", "-s", "16,512", "in.png"},
       "bad size list '16,512': use edge lengths from 1 to 256, or all"},
      {{"-s", "1025", "in.png"}, "bad size list '1025': use edge lengths from 1 to 256, or all"},
      {{"-o", "a.cur", "-s", "512", "in.png"},
       "bad size list '512': use edge lengths from 1 to 256, or all"},
      {{"--hotspot", "1,1", "in.png"}, "--hotspot is for cursors: give -o NAME.cur"},
      {{"-o", "a.ico", "--hotspot", "1,1", "in.png"}, "--hotspot is for cursors: give -o NAME.cur"},
      {{"-o", "a.cur", "--hotspot", "1", "in.png"},
       "bad hotspot '1': use X,Y, two whole numbers from 0 to 65535"},
      {{"-o", "a.cur", "--hotspot", "1,65536", "in.png"},
       "bad hotspot '1,65536': use X,Y, two whole numbers from 0 to 65535"},
      {{"-o", "a.cur", "--hotspot", "-1,2", "in.png"},
       "bad hotspot '-1,2': use X,Y, two whole numbers from 0 to 65535"},
      {{"--background", "FFFFFF", "in.png"}, "--background goes with --favicon"},
      {{"--favicon", "site", "m.png", "--background", "FFF"},
       "bad background 'FFF': use six hex digits RRGGBB"},
      {{"--favicon", "site"}, "option --favicon needs a folder and a picture"},
      {{"--favicon", "site", "m.png", "other.png"},
       "--favicon takes its picture as MASTER, and no other INPUT"},
      {{"--favicon", "site", "m.png", "-s", "16"},
       "--favicon writes a fixed set and takes no -s (only --background and --fit)"},
      {{"-o", "x.ico", "--favicon", "site", "m.png"},
       "--favicon writes a fixed set and takes no -o (only --background and --fit)"},
      {{"--favicon", "site", "m.png", "-l", "1-2"},
       "--favicon writes a fixed set and takes no -l (only --background and --fit)"},
  };
  // error is declared afresh for each case, so a message left over from an earlier case cannot
  // make a later one pass.
  for (const auto& [args, expected] : cases) {
    std::string error;
    EXPECT_FALSE(Parse(args, error)) << expected;
    EXPECT_EQ(error, expected);
  }
}

}  // namespace
}  // namespace zelmor::cli
