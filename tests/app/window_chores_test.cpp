// SPDX-License-Identifier: GPL-3.0-or-later
// Keys the dialog ignores, the size shortcuts, the line colour, the About
// box, and failures that end a handler.
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <new>
#include <stdexcept>

#include "app/about_dlg.h"
#include "app/control_ids.h"
#include "platform/files.h"
#include "tests/app/dialog_harness.h"

namespace zelmor::testing {
namespace {

using WindowChoresTest = DialogTest;

// Each of Return, Enter and Escape goes to an edit, a number box, the generate button, the
// select-all button and a size box. The dialog must stay open and no engine or message may run.
// Because the select-all button is among the targets, an unchecked 24 box also shows that Return
// or Enter on a focused push button never clicked it.
TEST_F(WindowChoresTest, EnterAndEscapeDoNothingWhereverTheFocusIs) {
  SetText(IDC_EDIT_INPUT, MakePicture("p.png"));
  const std::vector<int> targets = {IDC_EDIT_INPUT, IDC_EDIT_MIN_LINES, IDC_BUTTON_GENERATE,
                                    IDC_BUTTON_SELECT_ALL, IDC_CHECK_SIZE16};
  for (const int id : targets) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
      // Focus is set again before every key, so each press lands on the intended control even if
      // the previous one moved focus.
      Item(id)->setFocus();
      QTest::keyClick(Item(id), key);
      EXPECT_TRUE(dialog_->isVisible()) << "key " << key << " on " << id;
      EXPECT_EQ(dialog_->IsDlgButtonChecked(IDC_CHECK_SIZE24), 0) << "key " << key << " on " << id;
    }
  }
  // Escape also goes to the dialog itself, not only to one of its children.
  QTest::keyClick(dialog_.get(), Qt::Key_Escape);
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_TRUE(engines_.calls.empty());
  EXPECT_TRUE(choosers_.messages.empty());
  // Rejected is also QDialog's starting result, so this shows that no key accepted the dialog.
  EXPECT_EQ(dialog_->result(), QDialog::Rejected);
}

// Space still clicks a focused push button (select all then checks the 256 box), and typing still
// reaches an edit, so the filtering of Enter and Escape leaves other keys alone.
TEST_F(WindowChoresTest, OtherKeysStillWork) {
  Item(IDC_BUTTON_SELECT_ALL)->setFocus();
  QTest::keyClick(Item(IDC_BUTTON_SELECT_ALL), Qt::Key_Space);
  EXPECT_EQ(dialog_->IsDlgButtonChecked(IDC_CHECK_SIZE256), 1);
  Edit(IDC_EDIT_INPUT)->setFocus();
  QTest::keyClicks(Edit(IDC_EDIT_INPUT), "ab");
  EXPECT_EQ(Text(IDC_EDIT_INPUT), "ab");
}

// All eight size boxes are checked, cleared and checked again. Each time every box must match,
// while the depth radio, the lines box and the status text keep what they had before.
TEST_F(WindowChoresTest, SelectAllAndClearTouchOnlyTheSizes) {
  const std::vector<int> sizes = {IDC_CHECK_SIZE16,  IDC_CHECK_SIZE24, IDC_CHECK_SIZE32,
                                  IDC_CHECK_SIZE48,  IDC_CHECK_SIZE64, IDC_CHECK_SIZE96,
                                  IDC_CHECK_SIZE128, IDC_CHECK_SIZE256};
  Click(IDC_RADIO_DEPTH8);
  dialog_->CheckDlgButton(IDC_CHECK_LINES, 1);
  const QString status = Text(IDC_STATIC_STATUS);
  // Each pair is a button to click and the state every size box must then have.
  for (const auto& [button, state] :
       {std::pair{IDC_BUTTON_SELECT_ALL, 1}, std::pair{IDC_BUTTON_CLEAR_SIZES, 0},
        std::pair{IDC_BUTTON_SELECT_ALL, 1}}) {
    Click(button);
    for (const int id : sizes) {
      EXPECT_EQ(dialog_->IsDlgButtonChecked(id), state) << "button " << button << " box " << id;
    }
    EXPECT_EQ(dialog_->IsDlgButtonChecked(IDC_RADIO_DEPTH8), 1);
    EXPECT_EQ(dialog_->IsDlgButtonChecked(IDC_CHECK_LINES), 1);
    EXPECT_EQ(Text(IDC_STATIC_STATUS), status);
  }
  // The loop ended on select all, so generating must write an icon with all eight sizes, which
  // IconSizes lists largest first.
  SetText(IDC_EDIT_INPUT, MakePicture("all.png"));
  Click(IDC_BUTTON_GENERATE);
  EXPECT_EQ(IconSizes(Text(IDC_EDIT_OUTPUT)), (std::vector<int>{256, 128, 96, 64, 48, 32, 24, 16}));
}

TEST_F(WindowChoresTest, ChosenColourShowsAtOnceAndReachesBothEngines) {
  // The swatch's Window palette colour is what it paints, so the watcher and the grab below both
  // read blue.
  QWidget* swatch = Item(IDC_STATIC_COLOR_SWATCH);
  QColor painted;
  // It records the swatch's Window colour at each Paint event and returns false, so painting still
  // goes ahead.
  class Watcher final : public QObject {
   public:
    explicit Watcher(QColor* painted) : painted_(painted) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint) {
        *painted_ = static_cast<QWidget*>(watched)->palette().color(QPalette::Window);
      }
      return false;
    }
    QColor* painted_;
  } watcher(&painted);
  swatch->installEventFilter(&watcher);

  // A COLORREF keeps red in its low byte and blue in its third, so 0xFF0000 is pure blue,
  // QColor(0, 0, 255).
  const COLORREF blue = 0xFF0000;
  // One queued answer, so the first click picks blue and the second finds the queue empty and
  // counts as cancelled.
  choosers_.colors.push_back(blue);
  Button(IDC_BUTTON_COLOR)->click();
  // `painted` is only set by a Paint event, so it must already be blue when click() returns; a
  // repaint left for later would fail here.
  EXPECT_EQ(painted, QColor(0, 0, 255)) << "the swatch was not repainted at once";
  // Grabbing renders the swatch again, so its centre pixel shows what a user would now see.
  const QImage shown = swatch->grab().toImage();
  EXPECT_EQ(shown.pixelColor(shown.rect().center()), QColor(0, 0, 255));

  Button(IDC_BUTTON_COLOR)->click();  // cancelled: nothing changes
  // The chooser opens with the current colour: first 255, which as a COLORREF is pure red, then
  // the blue picked before.
  ASSERT_EQ(choosers_.initialColors, (std::vector<COLORREF>{255, blue}));
  EXPECT_EQ(swatch->palette().color(QPalette::Window), QColor(0, 0, 255));
  swatch->removeEventFilter(&watcher);

  // A successful engine result lets both generate clicks below finish normally.
  engines_.result = true;
  dialog_->CheckDlgButton(IDC_CHECK_LINES, 1);
  // A picture and then an icon, so each of the two engine calls is checked for the chosen colour.
  SetText(IDC_EDIT_INPUT, MakePicture("p.png"));
  Click(IDC_BUTTON_GENERATE);
  SetText(IDC_EDIT_INPUT, MakeIcon("p.ico"));
  Click(IDC_BUTTON_GENERATE);
  ASSERT_EQ(engines_.calls.size(), 2u);
  EXPECT_EQ(engines_.calls[0].lines.color, blue);
  EXPECT_TRUE(engines_.calls[0].lines.enabled);
  EXPECT_EQ(engines_.calls[1].lines.color, blue);
}

// What an About box showed, and how it was closed.
struct AboutSeen {
  // The About box's window title.
  QString caption;
  // Text of each label without a pixmap, then of each push button, in findChildren order.
  QStringList texts;
  // Set when any label holds a pixmap.
  bool hasIcon = false;
  // Whether the box was hidden right after `close` ran.
  bool closed = false;
};

// Inspects the About box when it appears and closes it with `close`.
void AwaitAbout(AboutSeen* seen, std::function<void(CAboutDlg*)> close) {
  // The callback returns false while no CAboutDlg is the active modal widget, and true once it has
  // read and closed one.
  Await([seen, close = std::move(close)] {
    auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
    if (about == nullptr) {
      return false;
    }
    seen->caption = about->windowTitle();
    // A label showing a pixmap counts as the icon; its text is not collected.
    for (QLabel* label : about->findChildren<QLabel*>()) {
      if (!label->pixmap().isNull()) {
        seen->hasIcon = true;
      } else {
        seen->texts.append(label->text());
      }
    }
    for (QPushButton* button : about->findChildren<QPushButton*>()) {
      seen->texts.append(button->text());
    }
    close(about);
    // Read right after `close`, so a closer that leaves the box up records false.
    seen->closed = about->isHidden();
    if (!seen->closed) {
      about->reject();  // so the test goes on to report it
    }
    return true;
  });
}

TEST_F(WindowChoresTest, AboutEntryOfTheDialogMenuShowsTheAboutBox) {
  QStringList entries;
  // The callback waits for a popup menu, records its entry texts, then picks the last entry with
  // Up and Return.
  Await([&entries] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) {
      return false;
    }
    for (QAction* action : menu->actions()) {
      entries.append(action->text());
    }
    QTest::keyClick(menu, Qt::Key_Up);  // About is the last entry
    QTest::keyClick(menu, Qt::Key_Return);
    // A menu still visible means Return was not taken; it is closed here so the About step is
    // never reached and the test fails rather than hangs.
    if (menu->isVisible()) {
      ADD_FAILURE() << "the menu ignored Enter";
      menu->close();
    }
    return true;
  });
  AboutSeen seen;
  // This box is ended with Return; the other ways are covered by the next test.
  AwaitAbout(&seen, [](CAboutDlg* about) { QTest::keyClick(about, Qt::Key_Return); });

  // (4, 4) in dialog coordinates sits on the background, away from any control.
  const QPoint background(4, 4);
  QContextMenuEvent event(QContextMenuEvent::Mouse, background, dialog_->mapToGlobal(background));
  // sendEvent delivers the event at once, so the menu and the About box are handled by the awaited
  // callbacks before it returns, and the checks below read what they recorded.
  QCoreApplication::sendEvent(dialog_.get(), &event);

  EXPECT_EQ(entries, (QStringList{"更多选项...", "检查图标...", "", "关于 Zelmor(&A)..."}));
  EXPECT_TRUE(seen.closed);
  EXPECT_EQ(seen.caption, "关于 Zelmor");
  EXPECT_TRUE(seen.hasIcon);
  // One label text and then the OK button's text; the icon label adds nothing here.
  EXPECT_EQ(seen.texts, (QStringList{"Zelmor，版本 1.0", "确定"}));
  EXPECT_TRUE(dialog_->isVisible());
}

// The box is opened four times, once for each way of ending it. Each time it must close and leave
// no modal widget behind.
TEST_F(WindowChoresTest, AboutBoxEndsByOkEnterEscapeOrCloseBox) {
  const std::vector<std::pair<const char*, std::function<void(CAboutDlg*)>>> closers = {
      {"OK",
       [](CAboutDlg* about) {
         QTest::mouseClick(about->findChild<QPushButton*>(), Qt::LeftButton);
       }},
      {"Enter", [](CAboutDlg* about) { QTest::keyClick(about, Qt::Key_Return); }},
      {"Escape", [](CAboutDlg* about) { QTest::keyClick(about, Qt::Key_Escape); }},
      {"close box", [](CAboutDlg* about) { about->close(); }},
  };
  for (const auto& [name, close] : closers) {
    AboutSeen seen;
    AwaitAbout(&seen, close);
    // The same command the About menu entry leads to, sent directly.
    dialog_->OnSysCommand(IDM_ABOUTBOX, 0);
    EXPECT_TRUE(seen.closed) << name;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << name;
  }
}

// A file error during a two-file drop must stop after the first file, show one error box owned by
// the dialog and leave no output file. The generate button must then report the same error.
TEST_F(WindowChoresTest, FileErrorEndsTheHandlerAndTheRestOfTheDrop) {
  const QString first = MakePicture("first.png");
  const QString second = MakePicture("second.png");
  const std::vector<std::pair<FileError::Cause, QString>> causes = {
      {FileError::Cause::kDiskFull, "访问 %1 时磁盘已满。"},
      {FileError::Cause::kOther, "访问 %1 时发生了未知错误。"},
  };
  for (const auto& [cause, text] : causes) {
    // Cleared each round so the counts below cover only this round's drop.
    choosers_.messages.clear();
    engines_.calls.clear();
    SetOutputFaultForTesting(OutputFault{10, cause});
    // Two files are dropped; only the first may reach an engine.
    DropFiles({first, second});
    const QString output = Utf8(dir_.File("first生成.ico"));
    ASSERT_EQ(engines_.calls.size(), 1u) << "the drop went on after the file error";
    ASSERT_EQ(choosers_.messages.size(), 1u);
    // The message names the output path that was being written, filled into the cause's text.
    EXPECT_EQ(choosers_.messages[0].text, text.arg(output));
    EXPECT_EQ(choosers_.messages[0].icon, MessageIcon::kError);
    EXPECT_EQ(choosers_.messages[0].owner, dialog_.get());
    // The status keeps its in-progress text, because the handler ended before it could set a final
    // one.
    EXPECT_EQ(Text(IDC_STATIC_STATUS), "正在生成，请稍候...");
    // The input still holds the first file, which shows that the second was never taken up.
    EXPECT_EQ(Text(IDC_EDIT_INPUT), first);
    EXPECT_FALSE(QFile::exists(output));

    // The same failure from the generate button.
    choosers_.messages.clear();
    SetText(IDC_EDIT_INPUT, second);
    // An empty output makes the dialog derive the name from the input again, here "second生成.ico".
    SetText(IDC_EDIT_OUTPUT, "");
    Click(IDC_BUTTON_GENERATE);
    ASSERT_EQ(choosers_.messages.size(), 1u);
    EXPECT_EQ(choosers_.messages[0].text, text.arg(Utf8(dir_.File("second生成.ico"))));
    EXPECT_EQ(Text(IDC_STATIC_STATUS), "正在生成，请稍候...");
  }
}

// A throw from inside the engine must end in one error box. std::bad_alloc has its own text,
// another std::exception adds its what() text, and a non-exception value gets a plain message.
TEST_F(WindowChoresTest, OtherFailuresInAHandlerEndInAnErrorBox) {
  SetText(IDC_EDIT_INPUT, MakePicture("p.png"));
  const std::vector<std::pair<std::function<void()>, QString>> failures = {
      {[] { throw std::bad_alloc(); }, "内存不足。"},
      {[] { throw std::runtime_error("boom"); }, "发生了意外错误：boom"},
      {[] { throw 42; }, "发生了意外错误。"},
  };
  for (const auto& [fail, text] : failures) {
    choosers_.messages.clear();
    // `during` runs inside the engine call, so each throw comes from within the generate handler.
    engines_.during = fail;
    Click(IDC_BUTTON_GENERATE);
    ASSERT_EQ(choosers_.messages.size(), 1u) << Utf8(text);
    EXPECT_EQ(choosers_.messages[0].text, text);
    EXPECT_EQ(choosers_.messages[0].icon, MessageIcon::kError);
  }
}

}  // namespace
}  // namespace zelmor::testing
