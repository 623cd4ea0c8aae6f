// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/zelmor_app.h"

#include <QMetaObject>

#include "app/translations.h"
#include "app/zelmor_dlg.h"

namespace zelmor {

// The application name Qt takes from the program file ("Zelmor") is the
// caption of every message box.
CZelmorApp::CZelmorApp(int& argc, char** argv) : QApplication(argc, argv) {
  // Wayland compositors match the window to its desktop entry by this name.
  setDesktopFileName(QStringLiteral("io.github.zelmor.Zelmor"));
}

bool CZelmorApp::InitInstance() {
  InstallChineseTranslations(*this);
  setWindowIcon(ApplicationIcon());
  CZelmorDlg dialog;
  OpenStartupFile(dialog, arguments());
  dialog.DoModal();
  return false;
}

void OpenStartupFile(CZelmorDlg& dialog, const QStringList& arguments) {
  if (arguments.size() < 2) {
    return;
  }
  // Queued, so it runs after the dialog's own start-up, which sets the
  // status line, once the dialog is shown.
  const QString path = arguments.at(1);
  QMetaObject::invokeMethod(
      &dialog, [&dialog, path] { dialog.OnOpenFile(path); }, Qt::QueuedConnection);
}

}  // namespace zelmor
