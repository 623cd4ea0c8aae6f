// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built zelmor-cli as a whole process, as scripts do.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

namespace zelmor::testing {

struct CliResult {
  int status;  // -1 when the process crashed or did not end
  std::string out, err;
};

CliResult RunCli(const QStringList& args);

inline QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace zelmor::testing
