// SPDX-License-Identifier: GPL-3.0-or-later
#include <QColor>
#include <QColorDialog>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "app/choosers.h"

namespace zelmor {

// This opens a modal open-file chooser for one existing file, filtered by kPictureFilter. It
// returns nullopt when cancelled or when nothing is selected, and otherwise the first selected
// path.
std::optional<QString> QtChoosers::ChoosePicture(QWidget* owner) {
  QFileDialog chooser(owner);
  chooser.setAcceptMode(QFileDialog::AcceptOpen);
  chooser.setFileMode(QFileDialog::ExistingFile);
  chooser.setNameFilter(QString::fromUtf16(kPictureFilter));
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return chooser.selectedFiles().front();
}

// The save chooser appends "ico" to a typed name that has no suffix. It preselects initialName
// only when that name is non-empty.
std::optional<QString> QtChoosers::ChooseOutput(QWidget* owner, const QString& initialName) {
  QFileDialog chooser(owner);
  chooser.setAcceptMode(QFileDialog::AcceptSave);
  chooser.setFileMode(QFileDialog::AnyFile);
  chooser.setNameFilter(QString::fromUtf16(kOutputFilter));
  chooser.setDefaultSuffix(QStringLiteral("ico"));
  if (!initialName.isEmpty()) {
    chooser.selectFile(initialName);
  }
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return chooser.selectedFiles().front();
}

// A COLORREF holds red in its lowest byte, green in the next and blue in the third. For example,
// 255 unpacks to pure red.
std::optional<COLORREF> QtChoosers::ChooseColor(QWidget* owner, COLORREF initial) {
  // QColorDialog keeps its custom colours in static storage, so they last as
  // long as the process.
  QColorDialog chooser(QColor(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF),
                       owner);
  if (chooser.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  const QColor chosen = chooser.selectedColor();
  // The colour is packed back the same way. Any alpha channel is dropped, so the top byte is
  // always 0.
  return static_cast<COLORREF>(chosen.red()) | static_cast<COLORREF>(chosen.green()) << 8 |
         static_cast<COLORREF>(chosen.blue()) << 16;
}

void QtChoosers::ShowMessageBox(QWidget* owner, const QString& text, MessageIcon icon) {
  // Any icon other than kError shows as a warning. The caption is the application's name.
  QMessageBox box(icon == MessageIcon::kError ? QMessageBox::Critical : QMessageBox::Warning,
                  QCoreApplication::applicationName(), text, QMessageBox::Ok, owner);
  box.exec();
}

}  // namespace zelmor
