// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/cli/cli_process.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace zelmor::testing {

// Starts the built zelmor-cli with the given arguments and blocks until it ends, so each test sees
// the finished run.
CliResult RunCli(const QStringList& args) {
  QProcess process;
  process.start(QStringLiteral(ZELMOR_CLI_PATH), args);
  // A run that outlasts 60 seconds only fails this expectation; the result below is still built
  // from whatever the process gave.
  EXPECT_TRUE(process.waitForFinished(60000));
  // The status is -1 unless the process exited normally. Both streams are read only after the
  // wait, so each holds the run's whole output.
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAllStandardOutput().toStdString(),
          process.readAllStandardError().toStdString()};
}

}  // namespace zelmor::testing
