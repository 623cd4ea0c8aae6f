// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace zelmor {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

const std::vector<uint8_t> kOld = {'o', 'l', 'd'};
const std::vector<uint8_t> kNew = {'n', 'e', 'w', '!', '!'};

// The two contents differ in length as well as in bytes, so reading the target back tells the kept
// file from a replaced one, including a replacement written only in part.
TEST(OutputFile, ReplacesTheTargetOnlyOnCommit) {
  TempDir dir;
  const std::string target = dir.File("out.ico");
  WriteBytes(target, kOld);
  {
    auto out = OutputFile::Create(target);
    ASSERT_NE(out, nullptr);
    out->Write(kNew);
    // Write has already run, yet the target must still hold the old bytes; until Commit the new
    // bytes have to be held somewhere other than the target.
    EXPECT_EQ(ReadBytes(target), kOld) << "the target changed before the commit";
    out->Commit();
  }
  EXPECT_EQ(ReadBytes(target), kNew);
  // Only out.ico remains in the folder, so whatever held the new bytes before the commit does not
  // outlive it.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"out.ico"});
}

TEST(OutputFile, AnUncommittedFileLeavesNothingBehind) {
  TempDir dir;
  const std::string target = dir.File("out.ico");
  WriteBytes(target, kOld);
  {
    auto out = OutputFile::Create(target);
    ASSERT_NE(out, nullptr);
    out->Write(kNew);
  }
  // Destroying the OutputFile without calling Commit must leave the old bytes in place and no
  // other file in the folder.
  EXPECT_EQ(ReadBytes(target), kOld);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"out.ico"});
}

TEST(OutputFile, CannotBeCreatedInAMissingFolderOrOverAFolder) {
  TempDir dir;
  EXPECT_EQ(OutputFile::Create(dir.File("missing/out.ico")), nullptr);
  std::filesystem::create_directory(dir.path() / "folder.ico");
  EXPECT_EQ(OutputFile::Create(dir.File("folder.ico")), nullptr);
  // An empty path gives a null result rather than an exception, just as a missing folder or a
  // folder in the way does.
  EXPECT_EQ(OutputFile::Create(""), nullptr);
}

struct FaultCase {
  FileError::Cause cause;
  const char* text;
};

class OutputFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(OutputFaultTest, AFailedWriteThrowsWithCauseAndPathAndKeepsTheOldFile) {
  TempDir dir;
  const std::string target = dir.File("out.ico");
  WriteBytes(target, kOld);
  // The fault is set before Create and cleared at once after it. If Create itself throws, that
  // clearing line is skipped, and the call after the catch block clears the fault instead.
  SetOutputFaultForTesting(OutputFault{2, GetParam().cause});
  try {
    auto out = OutputFile::Create(target);
    SetOutputFaultForTesting(std::nullopt);
    ASSERT_NE(out, nullptr);
    out->Write(kNew);
    FAIL() << "the write did not fail";
  } catch (const FileError& error) {
    EXPECT_EQ(error.cause(), GetParam().cause);
    EXPECT_EQ(error.path(), target);
    // The expected text joins a fixed prefix, the full path and a suffix chosen by the cause, as
    // the two instantiations below spell out.
    EXPECT_EQ(error.UserText(), "访问 " + target + GetParam().text);
  }
  SetOutputFaultForTesting(std::nullopt);
  EXPECT_EQ(ReadBytes(target), kOld);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"out.ico"});
}

INSTANTIATE_TEST_SUITE_P(Files, OutputFaultTest,
                         ::testing::Values(FaultCase{FileError::Cause::kDiskFull, " 时磁盘已满。"},
                                           FaultCase{FileError::Cause::kOther,
                                                     " 时发生了未知错误。"}));

TEST(InputFile, ReadsLengthAndBytes) {
  TempDir dir;
  // The non-ASCII file name makes the test cover paths outside ASCII.
  const std::string path = dir.File("名字.bin");
  WriteBytes(path, kNew);
  auto in = InputFile::Open(path);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->Length(), kNew.size());
  std::vector<uint8_t> buffer(16, 0xAA);
  // The buffer holds 16 bytes but the file holds only 5, so Read returns the bytes it actually
  // read, not the size it was asked for.
  EXPECT_EQ(in->Read(buffer.data(), buffer.size()), kNew.size());
  EXPECT_TRUE(std::equal(kNew.begin(), kNew.end(), buffer.begin()));
}

TEST(InputFile, MissingFilesAndFoldersDoNotOpen) {
  TempDir dir;
  EXPECT_EQ(InputFile::Open(dir.File("missing.ico")), nullptr);
  // A folder path gives null, just as a missing file does.
  EXPECT_EQ(InputFile::Open(dir.path().string()), nullptr);
}

TEST(PathChecks, ExistenceCountsFoldersAndSameFileResolvesSpellings) {
  TempDir dir;
  const std::string file = dir.File("a.png");
  WriteBytes(file, kOld);
  EXPECT_TRUE(PathExists(file));
  EXPECT_TRUE(PathExists(dir.path().string()));
  EXPECT_FALSE(PathExists(dir.File("b.png")));
  EXPECT_FALSE(PathExists(""));

  EXPECT_TRUE(IsSameFile(file, dir.path().string() + "/./a.png"));
  std::filesystem::create_symlink(file, dir.path() / "link.png");
  // A symbolic link counts as the same file as its target. A path that does not exist never
  // matches an existing file.
  EXPECT_TRUE(IsSameFile(file, dir.File("link.png")));
  EXPECT_FALSE(IsSameFile(file, dir.File("b.png")));
}

}  // namespace
}  // namespace zelmor
