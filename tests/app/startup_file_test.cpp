// SPDX-License-Identifier: GPL-3.0-or-later
// A picture named on the command line, as the desktop entry passes it.
#include <QCoreApplication>
#include <QTest>

#include "app/control_ids.h"
#include "app/zelmor_app.h"
#include "tests/app/dialog_harness.h"

namespace zelmor::testing {
namespace {

using StartupFileTest = DialogTest;

// The arguments go to a dialog not yet shown, as at start-up, so the file must
// still be there after the dialog's own set-up has written its status line.
TEST_F(StartupFileTest, TheNamedFileIsOpenedAsIfChosenOnceTheDialogIsUp) {
  struct Case {
    std::string name;
    QString status;
  };
  const std::vector<Case> cases = {
      {"logo.png", "已选择图片，点击“生成 ICO”开始"},
      {"图标 v2.ICO", "已选择 ICO 文件：将仅在图标上画线（忽略尺寸/色深设置）"},
  };
  for (const Case& c : cases) {
    const QString path = Utf8(dir_.File(c.name));
    CZelmorDlg dialog(choosers_, engines_);
    OpenStartupFile(dialog, {"Zelmor", path});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QCoreApplication::processEvents();
    const QString base = Utf8(c.name).section('.', 0, 0);
    EXPECT_EQ(dialog.GetDlgItemText(IDC_EDIT_INPUT), path);
    EXPECT_EQ(dialog.GetDlgItemText(IDC_EDIT_OUTPUT), Utf8(dir_.File(Utf8(base) + "生成.ico")));
    EXPECT_EQ(dialog.GetDlgItemText(IDC_STATIC_STATUS), c.status);
  }
  EXPECT_TRUE(engines_.calls.empty());
  EXPECT_TRUE(choosers_.messages.empty());
}

TEST_F(StartupFileTest, WithoutAFileTheDialogStartsEmpty) {
  CZelmorDlg dialog(choosers_, engines_);
  OpenStartupFile(dialog, {"Zelmor"});
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog.GetDlgItemText(IDC_EDIT_INPUT), "");
  EXPECT_EQ(dialog.GetDlgItemText(IDC_EDIT_OUTPUT), "");
  EXPECT_EQ(dialog.GetDlgItemText(IDC_STATIC_STATUS), "就绪：拖拽图片或点击“选择图片”开始");
}

}  // namespace
}  // namespace zelmor::testing
