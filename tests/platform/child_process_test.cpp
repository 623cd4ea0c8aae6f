// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace zelmor {
namespace {

using namespace std::chrono_literals;

// Writes a shell script and marks it executable, so ChildProgram::Start can run it from the
// returned path.
std::string Script(testing::TempDir& dir, const std::string& name, const std::string& body) {
  const std::string path = dir.File(name);
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  ::chmod(path.c_str(), 0755);
  return path;
}

// Deadlines are absolute points on the steady clock, so changes to the wall clock do not move
// them.
ChildProgram::Deadline In(std::chrono::milliseconds wait) {
  return std::chrono::steady_clock::now() + wait;
}

TEST(ChildProgram, AnswersWhatItIsSentAndFailsOnceItHasEnded) {
  testing::TempDir dir;
  // head -c 1024 echoes exactly 1024 bytes and then exits.
  auto child = ChildProgram::Start(Script(dir, "echo.sh", "exec head -c 1024"));
  ASSERT_NE(child, nullptr);
  std::vector<uint8_t> small(1024, 7);
  ASSERT_TRUE(child->Send(small, In(10s)));
  std::vector<uint8_t> back(1024);
  ASSERT_TRUE(child->Receive(back, In(10s)));
  EXPECT_EQ(back, small);
  // It has ended: a further answer is refused, and so is sending once it
  // has gone.
  uint8_t more[1];
  EXPECT_FALSE(child->Receive(more, In(10s)));
  EXPECT_FALSE(child->Send(small, In(10s)));
}

TEST(ChildProgram, ReceivingFailsWhenTheChildDiesOrTheDeadlinePasses) {
  testing::TempDir dir;
  uint8_t byte[1];
  // The script kills itself at once, so no byte ever arrives.
  auto dies = ChildProgram::Start(Script(dir, "dies.sh", "kill -9 $$"));
  ASSERT_NE(dies, nullptr);
  EXPECT_FALSE(dies->Receive(byte, In(10s)));

  auto sleeps = ChildProgram::Start(Script(dir, "sleeps.sh", "exec sleep 30"));
  ASSERT_NE(sleeps, nullptr);
  const auto start = std::chrono::steady_clock::now();
  // sleep 30 outlives the 200 ms deadline. The 5 s bound shows that Receive gave up at the
  // deadline rather than waiting for the child.
  EXPECT_FALSE(sleeps->Receive(byte, In(200ms)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(ChildProgram, StartsNothingForAMissingProgram) {
  testing::TempDir dir;
  // Nothing is returned when the path does not exist.
  EXPECT_EQ(ChildProgram::Start(dir.File("missing")), nullptr);
}

TEST(HelperProgram, IsFoundInTheFolderGivenAndOnlyWhenExecutable) {
  testing::TempDir dir;
  Script(dir, "zelmor-test-helper", "true");
  // A plain file without the execute bit, which must not be found.
  std::ofstream(dir.File("zelmor-plain-file")) << "not a program";
  SetHelperProgramFolder(dir.path().string());
  EXPECT_EQ(FindHelperProgram("zelmor-test-helper"), dir.path().string() + "/zelmor-test-helper");
  EXPECT_EQ(FindHelperProgram("zelmor-plain-file"), "");
  EXPECT_EQ(FindHelperProgram("zelmor-no-such-helper"), "");
  // Restores the build's helper folder so that later lookups find the real helpers again.
  SetHelperProgramFolder(ZELMOR_HELPER_FOLDER);
  EXPECT_NE(FindHelperProgram("zelmor-svg-draw"), "");
}

}  // namespace
}  // namespace zelmor
