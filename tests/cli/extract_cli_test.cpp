// SPDX-License-Identifier: GPL-3.0-or-later
// zelmor-cli --extract as scripts run it: usage errors, exit status, the
// written paths on stdout and each failure on stderr.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "tests/support/ico_builder.h"
#include "tests/cli/cli_process.h"
#include "tests/support/temp_dir.h"

namespace zelmor {
namespace {

using testing::BitmapEntryBuilder;
using testing::IcoBuilder;
using testing::TempDir;

using testing::CliResult;
using testing::Q;
using testing::RunCli;

// Five refusals: --extract with no folder, a folder but no input, a folder combined with -o, an
// empty folder in the = form, and --extract given twice. Each exits 2 with the hint and prints
// nothing on stdout. --help must show the syntax.
TEST(ExtractCli, UsageErrorsExitTwoWithAHint) {
  for (const QStringList& args :
       {QStringList{"--extract"}, QStringList{"--extract", "out"},
        QStringList{"--extract", "out", "-o", "x.ico", "a.ico"}, QStringList{"--extract=", "a.ico"},
        QStringList{"--extract", "a", "--extract", "b", "c.ico"}}) {
    const CliResult run = RunCli(args);
    EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
    EXPECT_NE(run.err.find("Try 'zelmor-cli --help'"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  const CliResult help = RunCli({"--help"});
  EXPECT_NE(help.out.find("--extract DIR INPUT..."), std::string::npos);
}

// bad.exe holds only "MZ", so it fails with its own message while the other inputs are still
// extracted, and the status is 1. Names follow stem-WxH-bits.png. The second copy of good gets a
// -2 suffix rather than overwriting the first.
TEST(ExtractCli, WritesWhatItCanAndFailsForTheRest) {
  TempDir in;
  TempDir out;
  const std::string good = in.File("good.ico");
  testing::WriteBytes(good, IcoBuilder().Add(BitmapEntryBuilder(16, 16, 8).Build()).Build());
  const std::string bad = in.File("bad.exe");
  testing::WriteBytes(bad, {'M', 'Z'});
  const std::string folder = out.path().string();
  const CliResult run = RunCli({"--extract", Q(folder), Q(bad), Q(good), Q(good)});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, folder + "/good-16x16-8.png\n" + folder + "/good-16x16-8-2.png\n");
  EXPECT_EQ(run.err, "zelmor-cli: " + bad + ": The program file is cut short (no DOS header).\n");

  // The --extract=DIR form behaves like the spaced form, and a run with no failures exits 0 even
  // though the folder already holds earlier outputs.
  const CliResult fine = RunCli({"--extract=" + Q(folder), Q(good)});
  EXPECT_EQ(fine.status, 0);
  EXPECT_EQ(fine.err, "");

  // A missing folder is reported against the folder's path, not the input's, and nothing is
  // written beside the inputs.
  const CliResult noFolder = RunCli({"--extract", Q(in.File("none")), Q(good)});
  EXPECT_EQ(noFolder.status, 1);
  EXPECT_EQ(noFolder.err, "zelmor-cli: " + in.File("none") + ": No such folder.\n");
  EXPECT_EQ(in.List(), (std::vector<std::string>{"bad.exe", "good.ico"}));
}

}  // namespace
}  // namespace zelmor
