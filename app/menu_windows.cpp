// SPDX-License-Identifier: GPL-3.0-or-later
// The windows the dialog's menu opens besides the About box: the output
// choices and the inspection of an icon.
#include <QAction>
#include <QMenu>

#include "app/control_ids.h"
#include "app/inspect_dlg.h"
#include "app/more_options_dlg.h"
#include "app/zelmor_dlg.h"

namespace zelmor {

void CZelmorDlg::OnMoreOptions() {
  // The first checked of the 4, 8 and 24 buttons decides the depth, and 32 is used when none of
  // them is checked. The options window uses this depth to decide whether to offer its palette
  // boxes.
  const int32_t chosenDepth = IsDlgButtonChecked(IDC_RADIO_DEPTH4) != 0    ? 4
                              : IsDlgButtonChecked(IDC_RADIO_DEPTH8) != 0  ? 8
                              : IsDlgButtonChecked(IDC_RADIO_DEPTH24) != 0 ? 24
                                                                           : 32;
  CMoreOptionsDlg options(m_moreOptions, chosenDepth, this);
  // Only OK replaces the stored choices. Cancel leaves m_moreOptions exactly as it was.
  if (options.DoModal() == QDialog::Accepted) {
    m_moreOptions = options.Chosen();
  }
}

void CZelmorDlg::OnInspectIcon() {
  const std::optional<QString> chosen = choosers_.ChoosePicture(this);
  // A cancelled chooser gives nullopt, and then nothing is inspected.
  if (chosen) {
    ShowInspection(*chosen);
  }
}

void CZelmorDlg::OnInspectWrittenIcon() {
  // The path stays empty until NoteWrittenIcon records a run that wrote an icon.
  if (!m_writtenIconPath.isEmpty()) {
    ShowInspection(m_writtenIconPath);
  }
}

void CZelmorDlg::NoteWrittenIcon(const QString& path) {
  m_writtenIconPath = path;
  // The entry is created once, on the first icon written after OnInitDialog has built the menu.
  // Later calls only change which path the entry inspects.
  if (m_inspectWrittenAction == nullptr && m_systemMenu != nullptr) {
    m_inspectWrittenAction = new QAction(QStringLiteral("检查刚生成的图标"), m_systemMenu);
    connect(m_inspectWrittenAction, &QAction::triggered, this,
            [this] { RunHandler([this] { OnInspectWrittenIcon(); }); });
    // Inserting it before m_aboutSeparator keeps it with the other windows, above the About entry.
    m_systemMenu->insertAction(m_aboutSeparator, m_inspectWrittenAction);
  }
}

void CZelmorDlg::ShowInspection(const QString& path) {
  QString error;
  // A FileError thrown while reading is not caught here. It reaches the RunHandler that wraps the
  // menu action.
  const std::optional<IconReport> report = InspectIconFile(path, &error);
  if (!report) {
    MessageBox(error, MessageIcon::kError);
    return;
  }
  CInspectDlg window(*report, this);
  window.DoModal();
}

}  // namespace zelmor
