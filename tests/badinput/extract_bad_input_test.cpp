// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged and hostile icons and programs through --extract's engine, each in
// a child process: it must name the fault, end normally, write nothing and
// keep its peak memory within the imaging limit.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "decode/picture_file.h"
#include "extract/extract_icons.h"
#include "tests/badinput/bad_files.h"
#include "tests/badinput/isolated_run.h"
#include "tests/support/ico_builder.h"
#include "tests/support/pe_builder.h"
#include "tests/support/temp_dir.h"

namespace zelmor {
namespace {

using testing::BitmapEntryBuilder;
using testing::IcoBuilder;
using testing::IcoEntry;
using testing::IsolatedOutcome;
using testing::PeakGrowthLimit;
using testing::PeBuilder;
using testing::RecordedMessage;
using testing::RunIsolated;
using Bytes = std::vector<uint8_t>;

// Overwrites four bytes at `at`, little-endian.
void Put32(Bytes& bytes, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// `count` directory entries, all naming the block of the first.
Bytes EntriesSharing(const Bytes& block, int count) {
  // The first entry brings the block itself. Every later entry points at the offset where a
  // directory of `count` 16-byte entries after the 6-byte header ends, which is 646 for 40
  // entries.
  IcoBuilder builder;
  builder.Add(block);
  const uint32_t first = 6 + 16 * static_cast<uint32_t>(count);
  for (int i = 1; i < count; ++i) {
    IcoEntry entry;
    entry.bytesInRes = static_cast<uint32_t>(block.size());
    entry.imageOffset = first;
    builder.Add(entry);
  }
  return builder.Build();
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A program whose root directory holds 65535 entries, every one leading to
// the same type directory: read once, then refused as a loop.
Bytes SharedSubdirectories() {
  PeBuilder pe;
  // A program with one 40-byte resource, so its tree has a root, one type directory and the levels
  // below it.
  pe.Add(3, 1, 0x409, Bytes(40, 0));
  Bytes file = pe.Build();
  const std::size_t root = PeBuilder::kSection;
  // The root's 16-byte header is followed by its first entry, whose offset field at byte 20 leads
  // to the type directory; the low 16 bits are read.
  const uint32_t typeDir = file[root + 20] | (file[root + 21] << 8);
  Bytes entries(8 * 0xFFFF);
  for (std::size_t i = 0; i < 0xFFFF; ++i) {
    Put32(entries, 8 * i, static_cast<uint32_t>(i + 1));
    // The high bit marks each entry as leading to a subdirectory, so all 65535 IDs lead to the one
    // type directory.
    Put32(entries, 8 * i + 4, 0x80000000u | typeDir);
  }
  // The new root goes at the end of the section, which grows to hold it.
  const std::size_t newRoot = file.size() - root;
  Bytes header(16, 0);
  // Bytes 14 and 15 of a resource directory header count its ID entries, here 0xFFFF.
  header[14] = header[15] = 0xFF;
  file = Concat(Concat(file, header), entries);
  const std::size_t section = file.size() - root;
  // In a section header, offset 8 holds the virtual size and offset 16 the size of raw data; both
  // grow to cover the new root.
  Put32(file, PeBuilder::kSectionTable + 8, static_cast<uint32_t>(section));
  Put32(file, PeBuilder::kSectionTable + 16, static_cast<uint32_t>(section));
  // The resource data directory now points at the new root, given as the section's RVA plus its
  // offset within the section.
  Put32(file, PeBuilder::kResourceDirectoryEntry,
        PeBuilder::kSectionRva + static_cast<uint32_t>(newRoot));
  return file;
}

// Shared by every case that is refused by the pixels its headers announce.
const std::string kTooManyPixels =
    "The file's images add up to more than " + std::to_string(kMaxPicturePixels) + " pixels.";

struct HostileInput {
  const char* name;
  const char* file;
  Bytes bytes;
  std::string message;
};

// gtest prints a parameter through this, so failures show the case's name instead of its bytes.
void PrintTo(const HostileInput& c, std::ostream* os) {
  *os << c.name;
}

class HostileExtraction : public ::testing::TestWithParam<HostileInput> {};

TEST_P(HostileExtraction, NamesTheFaultWritesNothingWithinMemory) {
  const HostileInput& c = GetParam();
  testing::TempDir in;
  testing::TempDir out;
  const std::string input = in.File(c.file);
  testing::WriteBytes(input, c.bytes);
  // The check runs in a child process. It returns true if extraction reported success or wrote any
  // file, so every case here must give false.
  const IsolatedOutcome outcome = RunIsolated([&] {
    const ImagingSession imaging;
    ExtractNames names;
    std::vector<std::string> written;
    return ExtractIcons(input, out.path().string(), names, written) || !written.empty();
  });
  // An empty `abnormalEnd` means the child ended normally.
  ASSERT_EQ(outcome.abnormalEnd, "");
  EXPECT_FALSE(outcome.result);
  EXPECT_EQ(outcome.messages, (std::vector<RecordedMessage>{{c.message, MessageIcon::kError}}));
  EXPECT_TRUE(out.List().empty());
  // The growth is shifted right by 20 bits to show it in MiB.
  EXPECT_LT(outcome.peakGrowthBytes, PeakGrowthLimit())
      << "peak memory grew by " << (outcome.peakGrowthBytes >> 20) << " MiB";
}

// The cases announce 40 or 65535 entries of 16384 x 16384 sharing one block, or sides near 2^31
// over 8 data bytes, or a huge palette count, or a cursor directory past its end, or a program cut
// after "MZ", or the shared-directory tree built above. The last lambda names each case.
INSTANTIATE_TEST_SUITE_P(
    Hostile, HostileExtraction,
    ::testing::Values(
        // Refused by what the headers announce, before anything is decoded.
        HostileInput{"EntriesSharingABlockAtTheLimit", "big.ico",
                     EntriesSharing(BitmapEntryBuilder(16384, 16384, 1).Build(), 40),
                     kTooManyPixels},
        HostileInput{"EntriesSharingAPngAtTheLimit", "png.ico",
                     EntriesSharing(testing::PngDeclaring(16384, 16384), 0xFFFF), kTooManyPixels},
        HostileInput{"HugeSidesTinyData", "sides.ico",
                     IcoBuilder()
                         .Add(Concat(testing::DibHeader(0x7FFFFFFF, 0x7FFFFFFE, 32), Bytes(8, 0)))
                         .Build(),
                     kTooManyPixels},
        HostileInput{"PaletteCountPast32BitOffsets", "palette.ico",
                     IcoBuilder()
                         .Add(Concat(testing::DibHeader(4, 8, 8, 0xFFFFFFFF), Bytes(1200, 0)))
                         .Build(),
                     "Entry 0 does not decode."},
        HostileInput{"CursorDirectoryPastTheEnd", "many.cur",
                     IcoBuilder().Type(2).Count(0xFFFF).Build(),
                     "The file's directory of 65535 entries runs past its end."},
        HostileInput{"ProgramCutAfterItsSignature", "cut.exe", Bytes{'M', 'Z', 0, 0},
                     "The program file is cut short (no DOS header)."},
        HostileInput{"RootOf65535EntriesSharingOneDirectory", "shared.dll", SharedSubdirectories(),
                     "The program file's resource tree loops back on itself."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelmor
