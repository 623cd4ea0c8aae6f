// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <filesystem>

#include "generate/generate_icon.h"
#include "lines/line_random.h"
#include "platform/files.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_dir.h"

namespace zelmor {
namespace {

using testing::MessageRecorder;
using testing::ReadBytes;
using testing::RecordedMessage;
using testing::TempDir;
using testing::WriteBytes;

// Runs GenerateIconFile end to end on pictures saved with Qt, then checks the ICO bytes it writes
// field by field. Le16 and Le32 read little-endian fields. ReadDirectory turns the directory into
// Entry records and checks that the image blocks follow one another with no gaps. MaskBit finds
// one AND-mask bit inside a bitmap block, using the sizes taken from that block's own header. Each
// test gets a fresh TempDir and MessageRecorder from the fixture, so the message and file-list
// checks see only that test's work.
uint32_t Le16(const std::vector<uint8_t>& b, std::size_t at) {
  return b.at(at) | b.at(at + 1) << 8;
}
// Joins two 16-bit halves, low half first, so the bytes 01 02 03 04 read as 0x04030201; at()
// throws rather than read past the end of the file.
uint32_t Le32(const std::vector<uint8_t>& b, std::size_t at) {
  return Le16(b, at) | Le16(b, at + 2) << 16;
}

// Holds only the directory fields the tests read: width is the raw byte (0 stands for 256), bits
// is the bit count, then come the block's byte length and its file offset.
struct Entry {
  int width, bits;
  uint32_t bytes, offset;
};

// The directory of an ICO file, checked to be consistent with the file.
std::vector<Entry> ReadDirectory(const std::vector<uint8_t>& file) {
  // Reserved word 0 and type 1, the values an icon carries.
  EXPECT_EQ(Le16(file, 0), 0u);
  EXPECT_EQ(Le16(file, 2), 1u);
  std::vector<Entry> entries;
  // Blocks must start right after the directory: with two entries the first offset is 6 + 16 * 2 =
  // 38.
  uint32_t expected_offset = 6 + 16 * Le16(file, 4);
  for (uint32_t i = 0; i < Le16(file, 4); ++i) {
    const std::size_t e = 6 + 16 * i;
    // Width is the byte at e and the bit count is the word at e + 6; then come the 32-bit size and
    // offset.
    entries.push_back(
        {file.at(e), static_cast<int>(Le16(file, e + 6)), Le32(file, e + 8), Le32(file, e + 12)});
    // Each block must begin where the previous one ended, so blocks sit in directory order with no
    // gap or overlap.
    EXPECT_EQ(entries.back().offset, expected_offset);
    expected_offset += entries.back().bytes;
  }
  // The last block must end exactly at the end of the file, with no trailing bytes.
  EXPECT_EQ(expected_offset, file.size());
  return entries;
}

// Mask bit of pixel (x, y), y counted from the top, of an image block.
bool MaskBit(const std::vector<uint8_t>& file, const Entry& entry, int size, int x, int y) {
  // The block opens with a 40-byte BITMAPINFOHEADER; its field at offset 32 is the colour count,
  // which sizes the palette lying between the header and the pixels.
  const uint32_t header = entry.offset;
  const uint32_t colors = Le32(file, header + 32);
  // Rows are padded to whole 4-byte words: a 48 px row at 24 bits is 1152 bits, so 36 words or 144
  // bytes, and a 16 px mask row is 16 bits rounded up to 4 bytes.
  const uint32_t xor_stride = (size * entry.bits + 31) / 32 * 4;
  const uint32_t mask_stride = (size + 31) / 32 * 4;
  // The mask follows the header, the palette at 4 bytes per colour, and all the XOR rows.
  const std::size_t mask = header + 40 + 4 * colors + xor_stride * size;
  // Bitmap rows are stored bottom-up, so top-counted row y is stored row size - 1 - y.
  const int row = size - 1 - y;
  // The leftmost pixel of each byte is its high bit, so x = 9 reads bit 6 of the row's second
  // byte.
  return (file.at(mask + row * mask_stride + x / 8) >> (7 - x % 8)) & 1;
}

// Qt chooses the file format from the extension, so the same helper writes both the .png and the
// .bmp inputs.
std::string WritePicture(const TempDir& dir, const std::string& name, const QImage& image) {
  const std::string path = dir.File(name);
  EXPECT_TRUE(image.save(QString::fromStdString(path)));
  return path;
}

QImage Filled(int w, int h, QColor color) {
  // ARGB32 keeps an alpha channel, so a Qt::transparent fill stays transparent in the saved file.
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

// Overlay switched off, so the output does not depend on the LineRandom state.
const LineOverlaySettings kNoLines{false, 0, 0, 255};

// Each test gets its own directory, and the recorder collects the messages the engine shows while
// the test runs.
class GenerateIconFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  MessageRecorder recorder;
};

TEST_F(GenerateIconFileTest, WritesTheSizesInOrderWithConsistentLayout) {
  const std::string input = WritePicture(dir, "logo.png", Filled(40, 30, Qt::blue));
  const std::string output = dir.File("logo.ico");
  // Sizes are written in the order given, 256 before 16, both at 32 bits.
  ASSERT_TRUE(GenerateIconFile(input, output, kNoLines, {256, 16}, 32));
  EXPECT_TRUE(recorder.messages().empty());
  const auto file = ReadBytes(output);
  const auto entries = ReadDirectory(file);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].width, 0) << "256 is stored as 0";
  EXPECT_EQ(entries[0].offset, 38u);
  // At 256 px and 32 bits: a 40-byte header, 256 * 256 * 4 = 262144 pixel bytes, and a mask of 32
  // bytes per row over 256 rows = 8192.
  EXPECT_EQ(entries[0].bytes, 40u + 262144 + 8192);
  EXPECT_EQ(entries[1].width, 16);
  // At 16 px and 32 bits: 40 + 16 * 16 * 4 + 16 mask rows of 4 bytes, which is 40 + 1024 + 64 =
  // 1128.
  EXPECT_EQ(entries[1].bytes, 1128u);
  // Blue, opaque: the first stored pixel of the 16 block.
  const std::size_t pixel = entries[1].offset + 40;
  // Pixels are stored as blue, green, red, alpha, so opaque blue reads 255, 0, 0, 255.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + pixel, file.begin() + pixel + 4),
            (std::vector<uint8_t>{255, 0, 0, 255}));
}

// Runs the checks once for each bit count in the instantiation below.
class DepthTest : public GenerateIconFileTest, public ::testing::WithParamInterface<int> {};

TEST_P(DepthTest, TransparencySurvivesInTheMask) {
  // Left half transparent, right half opaque green.
  QImage image = Filled(64, 64, Qt::transparent);
  for (int y = 0; y < 64; ++y)
    for (int x = 32; x < 64; ++x) image.setPixelColor(x, y, Qt::green);
  const std::string input = WritePicture(dir, "half.png", image);
  const std::string output = dir.File("half.ico");
  ASSERT_TRUE(GenerateIconFile(input, output, kNoLines, {48, 16}, GetParam()));
  const auto file = ReadBytes(output);
  const auto entries = ReadDirectory(file);
  ASSERT_EQ(entries.size(), 2u);
  const int sizes[] = {48, 16};
  for (int i = 0; i < 2; ++i) {
    // Every size is written at the one depth asked for.
    EXPECT_EQ(entries[i].bits, GetParam());
    const int n = sizes[i];
    for (int y = 0; y < n; ++y) {
      // Columns 0 and n/2 - 2 lie in the transparent half and must be masked; n/2 + 1 and n - 1
      // lie in the green half and must not be. The columns at the boundary itself are not probed.
      EXPECT_TRUE(MaskBit(file, entries[i], n, 0, y));
      EXPECT_TRUE(MaskBit(file, entries[i], n, n / 2 - 2, y));
      EXPECT_FALSE(MaskBit(file, entries[i], n, n / 2 + 1, y));
      EXPECT_FALSE(MaskBit(file, entries[i], n, n - 1, y));
    }
  }
}

TEST_P(DepthTest, AFullyTransparentPictureMasksEveryPixel) {
  // The 20 px picture is enlarged to 24, so enlarging must also keep every pixel masked.
  const std::string input = WritePicture(dir, "clear.png", Filled(20, 20, Qt::transparent));
  const std::string output = dir.File("clear.ico");
  ASSERT_TRUE(GenerateIconFile(input, output, kNoLines, {24}, GetParam()));
  const auto file = ReadBytes(output);
  const auto entries = ReadDirectory(file);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) ASSERT_TRUE(MaskBit(file, entries[0], 24, x, y)) << x << "," << y;
}

// Depth 16 is missing from this list; the failure cases below treat it as refused.
INSTANTIATE_TEST_SUITE_P(Generate, DepthTest, ::testing::Values(4, 8, 24, 32));

// The name picks the setup in the test body and also becomes the test's name; message and icon
// give the single message expected.
struct FailureCase {
  const char* name;
  const char* message;
  MessageIcon icon;
};

class GenerateFailureTest : public GenerateIconFileTest,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(GenerateFailureTest, ReportsAndLeavesNothingBehind) {
  const std::string picture = WritePicture(dir, "pic.png", Filled(8, 8, Qt::red));
  const auto picture_bytes = ReadBytes(picture);
  std::string input = picture;
  std::string output = dir.File("out.ico");
  std::vector<int32_t> sizes{48};
  int32_t depth = 32;
  // Each name changes only what its case needs. A name not listed here runs with the valid
  // defaults, which would succeed and so fail the test.
  const std::string name = GetParam().name;
  if (name == "missing input") {
    input = dir.File("nothing.png");
  } else if (name == "missing input and no sizes") {
    // Both faults at once: the expected message shows that the missing input is reported ahead of
    // the empty size list.
    input = dir.File("nothing.png");
    sizes.clear();
  } else if (name == "no sizes") {
    sizes.clear();
  } else if (name == "only unusable sizes") {
    sizes = {0, -16};
  } else if (name == "depth 16") {
    depth = 16;
  } else if (name == "folder as input") {
    // A folder carrying a picture's name must be refused as an unreadable image.
    std::filesystem::create_directory(dir.path() / "folder.png");
    input = dir.File("folder.png");
  } else if (name == "text named png") {
    input = dir.File("notes.png");
    WriteBytes(input, {'h', 'e', 'l', 'l', 'o'});
  } else if (name == "empty picture") {
    input = dir.File("empty.png");
    WriteBytes(input, {});
  } else if (name == "missing output folder") {
    output = dir.File("no/such/folder/out.ico");
  } else if (name == "output is the input") {
    // Writing over the input picture is refused; the last check confirms its bytes survive.
    output = picture;
  } else if (name == "output is a folder") {
    // A folder sits at the output path, so the output file cannot be created there.
    std::filesystem::create_directory(dir.path() / "out.ico");
  } else if (name == "out of memory") {
    sizes = {20000};  // a canvas past the imaging limit
  }
  // Taken after the setup, so files and folders the case made belong to the baseline and only
  // leftovers from the run show up.
  const auto before = dir.List();

  EXPECT_FALSE(GenerateIconFile(input, output, kNoLines, sizes, depth));

  // Exactly one message is expected, so a failure must not go on to report a second error.
  EXPECT_EQ(recorder.messages(),
            (std::vector<RecordedMessage>{{GetParam().message, GetParam().icon}}));
  EXPECT_EQ(dir.List(), before) << "a failed run must leave no file behind";
  // The picture must be unchanged, which matters most when the output names the picture itself.
  EXPECT_EQ(ReadBytes(picture), picture_bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Generate, GenerateFailureTest,
    ::testing::Values(
        FailureCase{"missing input", "File does not exist.", MessageIcon::kError},
        FailureCase{"missing input and no sizes", "File does not exist.", MessageIcon::kError},
        FailureCase{"no sizes", "Please select at least one icon size.", MessageIcon::kWarning},
        FailureCase{"only unusable sizes", "Please select at least one icon size.",
                    MessageIcon::kWarning},
        FailureCase{"depth 16", "Only 4-bit, 8-bit, 24-bit and 32-bit icons are supported.",
                    MessageIcon::kError},
        FailureCase{"folder as input", "Unsupported or damaged image file.", MessageIcon::kError},
        FailureCase{"text named png", "Unsupported or damaged image file.", MessageIcon::kError},
        FailureCase{"empty picture", "Unsupported or damaged image file.", MessageIcon::kError},
        FailureCase{"missing output folder", "Failed to create output icon file.",
                    MessageIcon::kError},
        FailureCase{"output is the input", "Failed to create output icon file.",
                    MessageIcon::kError},
        FailureCase{"output is a folder", "Failed to create output icon file.",
                    MessageIcon::kError},
        FailureCase{"out of memory", "Not enough memory to create the icon.", MessageIcon::kError}),
    [](const auto& info) {
      // gtest parameter names may hold only letters, digits and underscores, so spaces become
      // underscores, as in missing_input.
      std::string name = info.param.name;
      for (char& c : name)
        if (c == ' ') c = '_';
      return name;
    });

// A write fault must leave GenerateIconFile as a thrown FileError, not as a message.
TEST_F(GenerateIconFileTest, AFailedWriteKeepsTheOldOutputAndPropagates) {
  const std::string input = WritePicture(dir, "pic.png", Filled(8, 8, Qt::red));
  const std::string output = dir.File("out.ico");
  WriteBytes(output, {'o', 'l', 'd'});
  // The output write fails after 100 bytes, past the 38-byte header and directory and so inside
  // the first block, as if the disk were full.
  SetOutputFaultForTesting(OutputFault{100, FileError::Cause::kDiskFull});
  try {
    GenerateIconFile(input, output, kNoLines, {32, 16}, 8);
    // Reached only if nothing was thrown.
    ADD_FAILURE() << "the write failure did not reach the caller";
  } catch (const FileError& error) {
    EXPECT_EQ(error.cause(), FileError::Cause::kDiskFull);
    EXPECT_EQ(error.path(), output);
  }
  // Cleared after the try block, so the fault is lifted whether or not the throw came.
  SetOutputFaultForTesting(std::nullopt);
  // The old three bytes remain and no temporary file is left; the listing holds only the two files
  // the test made.
  EXPECT_EQ(ReadBytes(output), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"out.ico", "pic.png"}));
}

TEST_F(GenerateIconFileTest, LinesTakeTheirNumbersPerSizeAndAreDeterministic) {
  const std::string input = WritePicture(dir, "pic.png", Filled(32, 32, Qt::white));
  const std::string plain = dir.File("plain.ico");
  ASSERT_TRUE(GenerateIconFile(input, plain, kNoLines, {32, 16}, 32));

  // Lines are enabled but with 0..0 of them: nothing is drawn, and the next check shows that no
  // random number is taken either.
  const LineOverlaySettings none{true, 0, 0, 255};
  LineRandom::Seed(42);
  ASSERT_TRUE(GenerateIconFile(input, dir.File("none.ico"), none, {32, 16}, 32));
  EXPECT_EQ(LineRandom::State(), 42u) << "0..0 lines must draw no number";
  EXPECT_EQ(ReadBytes(dir.File("none.ico")), ReadBytes(plain));

  // COLORREF order is 0x00BBGGRR, so 0x00FF0000 is blue.
  const LineOverlaySettings three{true, 3, 3, 0x00FF0000};  // blue
  LineRandom::Seed(42);
  ASSERT_TRUE(GenerateIconFile(input, dir.File("a.ico"), three, {32, 16}, 32));
  uint32_t after = LineRandom::State();
  LineRandom::Seed(42);
  // Each size takes one number for the count and four per line: 2 sizes times (1 + 3 * 4) = 26.
  for (int i = 0; i < 2 * (1 + 12); ++i) LineRandom::Next();
  EXPECT_EQ(after, LineRandom::State()) << "3 lines on 2 sizes take 26 numbers";

  // The same seed must give byte-identical output.
  LineRandom::Seed(42);
  ASSERT_TRUE(GenerateIconFile(input, dir.File("b.ico"), three, {32, 16}, 32));
  const auto lined = ReadBytes(dir.File("a.ico"));
  EXPECT_EQ(lined, ReadBytes(dir.File("b.ico")));
  EXPECT_NE(lined, ReadBytes(plain));
  // Line pixels are bluer than the white picture: some pixel lost red.
  bool found_line = false;
  // Scans the 32 px block's pixels. They start after the 6-byte header, the two 16-byte directory
  // entries and the 40-byte block header, and span 32 * 32 * 4 = 4096 bytes; byte i is blue and
  // byte i + 2 is red.
  for (std::size_t i = 6 + 32 + 40; i + 3 < 6 + 32 + 40 + 4096; i += 4)
    found_line |= lined[i + 2] < 200 && lined[i] > 200;
  EXPECT_TRUE(found_line);
}

TEST_F(GenerateIconFileTest, ReplacesAnExistingOutputWhole) {
  const std::string input = WritePicture(dir, "pic.bmp", Filled(5, 3, Qt::black));
  const std::string output = dir.File("out.ico");
  // The old file is far longer than the new icon, so writing over it in place would leave its tail
  // behind.
  WriteBytes(output, std::vector<uint8_t>(100000, 0xEE));
  ASSERT_TRUE(GenerateIconFile(input, output, kNoLines, {16}, 4));
  const auto file = ReadBytes(output);
  // 4-bit at 16 px: 6 + 16 for header and directory, 40 for the block header, 16 palette colours
  // of 4 bytes (64), 16 XOR rows of 8 bytes (128) and 16 mask rows of 4 bytes (64).
  EXPECT_EQ(file.size(), 6u + 16 + 40 + 64 + 128 + 64);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"out.ico", "pic.bmp"}));
}

}  // namespace
}  // namespace zelmor
