// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QStringList>

namespace zelmor {

// The application: Qt's start-up, then the main dialog, modally. The process
// ends when the dialog closes.
class CZelmorApp : public QApplication {
 public:
  CZelmorApp(int& argc, char** argv);

  // Runs the whole program; false, as there is no event loop left to enter.
  bool InitInstance();
};

class CZelmorDlg;

// The file named after the program (`Zelmor PICTURE`, as the desktop entry
// starts it) is opened once `dialog` has been set up, as if chosen.
void OpenStartupFile(CZelmorDlg& dialog, const QStringList& arguments);

}  // namespace zelmor
