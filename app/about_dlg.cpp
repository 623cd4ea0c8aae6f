// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/about_dlg.h"

#include <QPushButton>

#include "app/control_ids.h"
#include "app/dialog_template.h"
#include "app/zelmor_dlg.h"

namespace zelmor {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  controls_ = std::make_unique<DialogControls>(this, AboutDialogTemplate(), ApplicationIcon());
  // The size is read only after DialogControls has resized the dialog from the template, so the
  // box keeps exactly the template's pixel size and cannot be resized.
  setFixedSize(size());
  auto* ok = qobject_cast<QPushButton*>(controls_->Item(IDOK));
  ok->setFocus(Qt::OtherFocusReason);
  // Escape and the close box reject through QDialog itself; a click on OK, or Enter while OK is
  // the default button, accepts.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

CAboutDlg::~CAboutDlg() = default;

int CAboutDlg::DoModal() {
  return exec();
}

}  // namespace zelmor
