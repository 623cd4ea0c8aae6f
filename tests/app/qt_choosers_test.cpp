// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own choosers and message box as the program shows them, answered by
// the test once they are up.
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/choosers.h"
#include "app/translations.h"
#include "tests/app/dialog_harness.h"

namespace zelmor::testing {
namespace {

class QtChoosersTest : public ::testing::Test {
 protected:
  // Cancels any check still waiting, so it cannot answer a modal in a later test.
  void TearDown() override { CancelAwaits(); }
};

template <typename Dialog>
Dialog* ActiveModal() {
  return qobject_cast<Dialog*>(QApplication::activeModalWidget());
}

TEST_F(QtChoosersTest, MessageBoxHasTheProgramCaptionItsIconAndOneChineseOk) {
  // Chinese translations are installed so Qt's own OK button shows the Chinese text checked below.
  ASSERT_TRUE(InstallChineseTranslations(*qApp));
  QWidget owner;
  owner.show();
  // Each program icon paired with the Qt message box icon it must show.
  const std::vector<std::pair<MessageIcon, QMessageBox::Icon>> icons = {
      {MessageIcon::kError, QMessageBox::Critical}, {MessageIcon::kWarning, QMessageBox::Warning}};
  for (const auto& [icon, shown] : icons) {
    QString caption, text, okText;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget* parent = nullptr;
    // Reads the box and clicks its OK; until a message box is the active modal widget it returns
    // false.
    Await([&] {
      auto* box = ActiveModal<QMessageBox>();
      if (box == nullptr) {
        return false;
      }
      caption = box->windowTitle();
      text = box->text();
      seenIcon = box->icon();
      buttons = box->standardButtons();
      parent = box->parentWidget();
      okText = box->button(QMessageBox::Ok)->text();
      box->button(QMessageBox::Ok)->click();
      return true;
    });
    // ShowMessageBox returns only once the check above has clicked OK.
    QtChoosers().ShowMessageBox(&owner, "请先选择输入图片！", icon);
    EXPECT_EQ(caption, "Zelmor");
    EXPECT_EQ(text, "请先选择输入图片！");
    EXPECT_EQ(seenIcon, shown);
    EXPECT_EQ(buttons, QMessageBox::Ok);
    // The box is owned by the widget passed in.
    EXPECT_EQ(parent, &owner);
    EXPECT_EQ(okText, "确定");
  }
}

TEST_F(QtChoosersTest, PictureChooserOpensExistingFilesWithThePictureFilter) {
  TempDir dir;
  const std::string picture = dir.File("pick.png");
  // One byte is enough: the chooser only needs an existing file to select.
  WriteBytes(picture, {1});
  QStringList filters;
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  QFileDialog::AcceptMode accept = QFileDialog::AcceptSave;
  Await([&] {
    auto* chooser = ActiveModal<QFileDialog>();
    if (chooser == nullptr) {
      return false;
    }
    filters = chooser->nameFilters();
    mode = chooser->fileMode();
    accept = chooser->acceptMode();
    // Selecting the file before accepting makes it the chosen path.
    chooser->selectFile(Utf8(picture));
    static_cast<QDialog*>(chooser)->accept();  // dispatches to the file dialog's own
    return true;
  });
  const std::optional<QString> chosen = QtChoosers().ChoosePicture(nullptr);
  EXPECT_EQ(chosen, Utf8(picture));
  EXPECT_EQ(filters,
            (QStringList{"图片/图标文件 (*.png *.jpg *.jpeg *.bmp *.gif *.ico)", "所有文件 (*)"}));
  // ExistingFile with AcceptOpen lets the user pick only a file that is already there.
  EXPECT_EQ(mode, QFileDialog::ExistingFile);
  EXPECT_EQ(accept, QFileDialog::AcceptOpen);
}

TEST_F(QtChoosersTest, OutputChooserProposesTheNameAndAddsIco) {
  TempDir dir;
  const QString proposed = Utf8(dir.File("logo生成.ico"));
  QStringList filters;
  QStringList initial;
  QString suffix;
  bool confirmsOverwrite = false;
  Await([&] {
    auto* chooser = ActiveModal<QFileDialog>();
    if (chooser == nullptr) {
      return false;
    }
    filters = chooser->nameFilters();
    initial = chooser->selectedFiles();
    suffix = chooser->defaultSuffix();
    // Overwrite is confirmed unless DontConfirmOverwrite is set.
    confirmsOverwrite = !chooser->testOption(QFileDialog::DontConfirmOverwrite);
    // A name typed without extension; the default suffix ico turns it into typed.ico.
    chooser->selectFile(Utf8(dir.File("typed")));
    static_cast<QDialog*>(chooser)->accept();  // dispatches to the file dialog's own
    return true;
  });
  const std::optional<QString> chosen = QtChoosers().ChooseOutput(nullptr, proposed);
  EXPECT_EQ(chosen, Utf8(dir.File("typed.ico")));
  // The proposed name is preselected when the chooser opens.
  EXPECT_EQ(initial, QStringList{proposed});
  EXPECT_EQ(filters, (QStringList{"图标文件 (*.ico)", "所有文件 (*)"}));
  EXPECT_EQ(suffix, "ico");
  EXPECT_TRUE(confirmsOverwrite);

  // Rejects the next chooser; it returns true only once one was found, so it waits until then.
  Await([] {
    auto* chooser = ActiveModal<QFileDialog>();
    if (chooser != nullptr) {
      chooser->reject();
    }
    return chooser != nullptr;
  });
  EXPECT_EQ(QtChoosers().ChooseOutput(nullptr, proposed), std::nullopt);
}

TEST_F(QtChoosersTest, ColourChooserStartsAtTheColourAndAnswersAColorref) {
  QColor initial;
  Await([&] {
    auto* chooser = ActiveModal<QColorDialog>();
    if (chooser == nullptr) {
      return false;
    }
    initial = chooser->currentColor();
    chooser->setCurrentColor(QColor(1, 2, 3));
    chooser->accept();
    return true;
  });
  // COLORREF keeps red in the low byte: 0x00336699 opens at red 0x99, green 0x66 and blue 0x33,
  // and the picked (1, 2, 3) comes back as 0x00030201.
  EXPECT_EQ(QtChoosers().ChooseColor(nullptr, 0x00336699), COLORREF{0x00030201});
  EXPECT_EQ(initial, QColor(0x99, 0x66, 0x33));

  Await([] {
    auto* chooser = ActiveModal<QColorDialog>();
    if (chooser != nullptr) {
      chooser->reject();
    }
    return chooser != nullptr;
  });
  // A cancelled colour choice returns no value.
  EXPECT_EQ(QtChoosers().ChooseColor(nullptr, 255), std::nullopt);
}

}  // namespace
}  // namespace zelmor::testing
