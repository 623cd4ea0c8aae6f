// SPDX-License-Identifier: GPL-3.0-or-later
// A real program: two icons compiled into it by mingw-w64's resource
// compiler and linker, taken out again byte for byte. Skipped when the
// cross tools are not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "decode/picture_file.h"
#include "extract/extract_icons.h"
#include "tests/extract/extract_fixtures.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_dir.h"

namespace zelmor {
namespace {

using Bytes = std::vector<uint8_t>;

bool HasTool(const std::string& tool) {
  // `command -v` exits 0 only when the tool is found on PATH. Its output is thrown away.
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(WindresProgram, TwoIconGroupsComeOutByteForByte) {
  const std::string windres = "x86_64-w64-mingw32-windres";
  const std::string gcc = "x86_64-w64-mingw32-gcc";
  if (!HasTool(windres) || !HasTool(gcc)) {
    GTEST_SKIP() << "mingw-w64 is not installed";
  }
  testing::TempDir dir;
  const Bytes first = testing::SoftIcon({48, 32, 16}, 8, 1);
  // The second icon includes a 256 size, next to a 16.
  const Bytes second = testing::SoftIcon({256, 16}, 32, 2);
  testing::WriteBytes(dir.File("first.ico"), first);
  testing::WriteBytes(dir.File("second.ico"), second);
  // One icon has the numeric id 1 and the other the name MAINICON. These become the output names
  // app-1.ico and app-MAINICON.ico.
  WriteText(dir.File("app.rc"), "1 ICON \"first.ico\"\nMAINICON ICON \"second.ico\"\n");
  WriteText(dir.File("main.c"), "int main(void) { return 0; }\n");
  // Both commands run inside the temporary folder, so the file names in app.rc and on the command
  // lines resolve there.
  const std::string in = "cd '" + dir.path().string() + "' && ";
  ASSERT_EQ(std::system((in + windres + " app.rc -O coff -o app.o").c_str()), 0);
  ASSERT_EQ(std::system((in + gcc + " main.c app.o -o app.exe").c_str()), 0);

  testing::TempDir out;
  testing::MessageRecorder recorder;
  ExtractNames names;
  std::vector<std::string> written;
  // The session is kept alive for the whole extraction.
  const ImagingSession imaging;
  ASSERT_TRUE(ExtractIcons(dir.File("app.exe"), out.path().string(), names, written));
  EXPECT_EQ(recorder.messages(), std::vector<testing::RecordedMessage>{});
  // Each group must come back as exactly the .ico bytes it was compiled from.
  EXPECT_EQ(out.List(), (std::vector<std::string>{"app-1.ico", "app-MAINICON.ico"}));
  EXPECT_EQ(testing::ReadBytes(out.File("app-1.ico")), first);
  EXPECT_EQ(testing::ReadBytes(out.File("app-MAINICON.ico")), second);
}

}  // namespace
}  // namespace zelmor
