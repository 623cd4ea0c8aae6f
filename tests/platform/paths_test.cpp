// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/paths.h"

namespace zelmor {
namespace {

struct ExtensionCase {
  const char* path;
  bool ico;
};

class IcoExtensionTest : public ::testing::TestWithParam<ExtensionCase> {};

// Together the cases show four rules: the comparison ignores case, only the text after the last
// dot counts, a dot inside a folder name (after either slash kind) does not, and ".ico" alone
// still counts.
TEST_P(IcoExtensionTest, ComparesTheTextFromTheLastDot) {
  EXPECT_EQ(HasIcoExtension(GetParam().path), GetParam().ico) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, IcoExtensionTest,
    ::testing::Values(ExtensionCase{"App.ICO", true}, ExtensionCase{"/a/b/icon.ico", true},
                      ExtensionCase{"x.IcO", true}, ExtensionCase{"logo.PNG", false},
                      ExtensionCase{"app.ico.png", false}, ExtensionCase{"noextension", false},
                      ExtensionCase{"D:\\a.b\\pic", false}, ExtensionCase{"a.ico/pic", false},
                      ExtensionCase{".ico", true}, ExtensionCase{"x.icon", false},
                      ExtensionCase{"", false}));

struct OutputCase {
  const char* input;
  const char* output;
};

class DefaultOutputPathTest : public ::testing::TestWithParam<OutputCase> {};

// The last extension is dropped and "生成.ico" is added to the base name; every part before the base
// stays as written.
TEST_P(DefaultOutputPathTest, KeepsDriveFolderAndBaseName) {
  EXPECT_EQ(DefaultOutputPath(GetParam().input), GetParam().output);
}

// "/x/.hidden" takes its whole name as the extension, which leaves an empty base. "C:pic.bmp"
// keeps its drive even though it has no folder. An empty input gives an empty result.
INSTANTIATE_TEST_SUITE_P(
    Paths, DefaultOutputPathTest,
    ::testing::Values(OutputCase{"C:\\pics\\logo.png", "C:\\pics\\logo生成.ico"},
                      OutputCase{"/home/u/pics/logo.png", "/home/u/pics/logo生成.ico"},
                      OutputCase{"D:\\x\\archive.tar.gz", "D:\\x\\archive.tar生成.ico"},
                      OutputCase{"/x/.hidden", "/x/生成.ico"},
                      OutputCase{"/a.b/pic", "/a.b/pic生成.ico"},
                      OutputCase{"C:pic.bmp", "C:pic生成.ico"},
                      OutputCase{"mixed/sep\\name.jpg", "mixed/sep\\name生成.ico"},
                      OutputCase{"App.ICO", "App生成.ico"}, OutputCase{"", ""}));

TEST(DefaultOutputPath, LongFoldersAreNeverCut) {
  // Names past the old 255-byte buffers must survive whole, never falling
  // back to a bare name in the current folder.
  const std::string folder = "/" + std::string(300, 'f') + "/" + std::string(280, 'g') + "/";
  // With these lengths the folders alone pass 580 bytes and the whole path passes 980.
  const std::string base(400, 'b');
  EXPECT_EQ(DefaultOutputPath(folder + base + ".png"), folder + base + "生成.ico");
}

// Both slash kinds separate folders. The folder keeps its leading and trailing separators, and the
// extension starts at the last dot.
TEST(SplitPath, SeparatesTheFourParts) {
  const PathParts parts = SplitPath("C:\\dir/sub\\name.tar.gz");
  EXPECT_EQ(parts.drive, "C:");
  EXPECT_EQ(parts.folder, "\\dir/sub\\");
  EXPECT_EQ(parts.base, "name.tar");
  EXPECT_EQ(parts.extension, ".gz");
}

}  // namespace
}  // namespace zelmor
