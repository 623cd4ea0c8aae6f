// SPDX-License-Identifier: GPL-3.0-or-later
// The "检查图标" window: every entry and finding of a chosen icon, and the
// icon just written offered from the menu.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>

#include "app/control_ids.h"
#include "app/finding_texts.h"
#include "app/inspect_dlg.h"
#include "tests/app/dialog_harness.h"

namespace zelmor::testing {
namespace {

// What the window showed.
struct InspectionSeen {
  bool shown = false;
  QString title;
  QString summary;
  std::vector<QStringList> entries;
  std::vector<QStringList> findings;
  QSize sheet;
};

// Reads every top-level row of a tree as one string per column; a null tree, as when the window
// lacks that child, gives no rows.
std::vector<QStringList> Rows(const QTreeWidget* list) {
  std::vector<QStringList> rows;
  for (int i = 0; list != nullptr && i < list->topLevelItemCount(); ++i) {
    QStringList row;
    for (int column = 0; column < list->columnCount(); ++column) {
      row.append(list->topLevelItem(i)->text(column));
    }
    rows.push_back(row);
  }
  return rows;
}

class InspectWindowTest : public DialogTest {
 protected:
  // Separators in the system menu have empty text, so they appear as "" in this list.
  QStringList MenuTexts() const {
    QStringList texts;
    for (QAction* action : dialog_->SystemMenu()->actions()) {
      texts.append(action->text());
    }
    return texts;
  }
  QAction* MenuEntry(const QString& text) const {
    for (QAction* action : dialog_->SystemMenu()->actions()) {
      if (action->text() == text) {
        return action;
      }
    }
    return nullptr;
  }

  // Triggers the menu entry `text` and reads the inspection window it opens.
  InspectionSeen Inspect(const QString& text) {
    InspectionSeen seen;
    // The check is set up before the menu entry is triggered, because trigger opens the window
    // modally and returns only once it closes; it returns false until an inspection window is the
    // active modal one.
    Await([&seen] {
      auto* window = qobject_cast<CInspectDlg*>(QApplication::activeModalWidget());
      if (window == nullptr) {
        return false;
      }
      seen.shown = true;
      seen.title = window->windowTitle();
      // The window's parts are found by their object names; the summary and sheet labels are read
      // without a null check.
      seen.summary = window->findChild<QLabel*>("summary")->text();
      seen.entries = Rows(window->findChild<QTreeWidget*>("entries"));
      seen.findings = Rows(window->findChild<QTreeWidget*>("findings"));
      seen.sheet = window->findChild<QLabel*>("sheet")->pixmap().size();
      // Rejecting closes the window so that trigger can return.
      window->reject();
      return true;
    });
    QAction* entry = MenuEntry(text);
    // EXPECT rather than ASSERT, so the pending check is still cancelled below.
    EXPECT_NE(entry, nullptr) << Utf8(text);
    if (entry != nullptr) {
      entry->trigger();
    }
    // When no window opened, the check set up above would still be waiting; cancelling it keeps it
    // from answering a later modal.
    CancelAwaits();
    return seen;
  }
};

TEST_F(InspectWindowTest, ListsTheEntriesAndFindingsOfAFaultyIcon) {
  // A 32 and a 16 entry; the first says 0 planes, the second claims 48 px,
  // and 12 bytes trail the last image.
  const QString path = MakeIcon("faulty.ico");
  std::vector<uint8_t> bytes = ReadBytes(Utf8(path));
  ASSERT_EQ(IconSizes(path), (std::vector<int>{32, 16}));
  // An icon starts with a 6-byte header followed by 16-byte directory entries; offset 4 inside
  // entry 0 is its plane count, set to 0 here.
  bytes[6 + 4] = 0;    // entry 0: wPlanes
  // Offset 0 of entry 1, at 6 + 16, is its width byte; 48 no longer matches the 16 px image stored
  // there.
  bytes[6 + 16] = 48;  // entry 1: width
  // Twelve bytes after the last image belong to no entry.
  bytes.insert(bytes.end(), 12, 0xAB);
  WriteBytes(Utf8(path), bytes);

  choosers_.pictures.push_back(path);
  const InspectionSeen seen = Inspect("检查图标...");
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.title, "检查图标 - faulty.ico");
  // The byte count in the summary includes the twelve trailing bytes, since bytes.size() is taken
  // after the insert.
  EXPECT_TRUE(seen.summary.contains(QStringLiteral("%1 字节，2 个图像").arg(bytes.size())))
      << Utf8(seen.summary);
  ASSERT_EQ(seen.entries.size(), 2u);
  // Only the first four columns are compared: number, size, depth and the form the image is stored
  // in.
  EXPECT_EQ(seen.entries[0].mid(0, 4), (QStringList{"#0", "32×32", "32 位", "位图"}));
  EXPECT_EQ(seen.entries[1].mid(0, 4), (QStringList{"#1", "16×16", "32 位", "位图"}));

  std::vector<QStringList> expected;
  // Findings are expected in this order, entry findings first; the last two concern the whole file
  // and name no entry: there is no 256 px entry, and bytes are left over.
  for (const auto& [level, code, entry] :
       {std::tuple{"警告", "planes-not-one", "#0"}, std::tuple{"错误", "size-mismatch", "#1"},
        std::tuple{"警告", "no-256", ""}, std::tuple{"警告", "unused-bytes", ""}}) {
    // Each finding row reads level, entry, code, then the text FindingText gives for that code.
    expected.push_back({level, entry, code, FindingText(code)});
  }
  EXPECT_EQ(seen.findings, expected);
  EXPECT_GE(seen.sheet.width(), 2 * 32) << "each entry over a light and a dark background";
  EXPECT_GE(seen.sheet.height(), 32 + 16);
}

TEST_F(InspectWindowTest, EveryFindingCodeHasItsOwnChineseText) {
  const char* codes[] = {
      "not-an-icon",           "entry-outside-file", "entry-undecodable", "entries-overlap",
      "size-mismatch",         "png-not-rgba",       "reserved-not-zero", "planes-not-one",
      "bits-mismatch",         "duplicate-entry",    "not-square",        "no-256",
      "png-small-entry",       "over-1mib",          "ascending-order",   "unused-bytes",
      "mask-colour-not-black", "alpha-all-zero"};
  // The collected texts let each code's text be checked against all before it, so no two codes
  // share one.
  QStringList texts;
  for (const char* code : codes) {
    const QString text = FindingText(code);
    EXPECT_FALSE(text.isEmpty()) << code;
    EXPECT_FALSE(texts.contains(text)) << code;
    texts.append(text);
  }
  // An unknown code has no text.
  EXPECT_TRUE(FindingText("no-such-code").isEmpty());
}

TEST_F(InspectWindowTest, TheWrittenIconIsOfferedAfterASuccessfulRun) {
  const QStringList before = {"更多选项...", "检查图标...", "", "关于 Zelmor(&A)..."};
  EXPECT_EQ(MenuTexts(), before);
  // With result false the run does not succeed, so the menu must not gain the extra entry.
  engines_.result = false;
  SetText(IDC_EDIT_INPUT, MakePicture("p.png"));
  Click(IDC_BUTTON_GENERATE);
  EXPECT_EQ(MenuTexts(), before) << "nothing was written";

  // Clearing result lets the run write a real icon, which the inspection then reads.
  engines_.result.reset();
  Click(IDC_BUTTON_GENERATE);
  const QString output = Text(IDC_EDIT_OUTPUT);
  ASSERT_EQ(Text(IDC_STATIC_STATUS), "生成成功：" + output);
  EXPECT_EQ(MenuTexts(), (QStringList{"更多选项...", "检查图标...", "检查刚生成的图标", "",
                                      "关于 Zelmor(&A)..."}));
  const InspectionSeen seen = Inspect("检查刚生成的图标");
  ASSERT_TRUE(seen.shown);
  EXPECT_TRUE(seen.summary.startsWith(output + "：")) << Utf8(seen.summary);
  ASSERT_EQ(seen.entries.size(), 1u);
  EXPECT_EQ(seen.entries[0].mid(0, 4), (QStringList{"#0", "48×48", "32 位", "位图"}));
  ASSERT_EQ(seen.findings.size(), 1u) << "an icon of ours has no finding but no-256";
  // Column 2 of a finding row is its code.
  EXPECT_EQ(seen.findings[0][2], "no-256");

  // A redrawn icon is offered in its turn, under the same entry.
  SetText(IDC_EDIT_INPUT, MakeIcon("in.ico"));
  // Emptying the output makes the run fill in an output name again, which the summary below must
  // start with.
  SetText(IDC_EDIT_OUTPUT, "");
  Click(IDC_BUTTON_GENERATE);
  // The entry is kept once, not added a second time.
  EXPECT_EQ(MenuTexts().count("检查刚生成的图标"), 1);
  const InspectionSeen redrawn = Inspect("检查刚生成的图标");
  EXPECT_TRUE(redrawn.summary.startsWith(Text(IDC_EDIT_OUTPUT) + "：")) << Utf8(redrawn.summary);
  // The redrawn icon keeps the two entries of the input icon.
  EXPECT_EQ(redrawn.entries.size(), 2u);
}

TEST_F(InspectWindowTest, UnreadableOrCancelledChoiceShowsNoWindow) {
  // No path is queued in the choosers, so the choice is cancelled: no window and no message.
  const InspectionSeen cancelled = Inspect("检查图标...");
  EXPECT_FALSE(cancelled.shown);
  EXPECT_TRUE(choosers_.messages.empty());

  // A path to a file that is not there gets the error message instead of a window.
  choosers_.pictures.push_back(Utf8(dir_.File("gone.ico")));
  const InspectionSeen missing = Inspect("检查图标...");
  EXPECT_FALSE(missing.shown);
  ASSERT_EQ(choosers_.messages.size(), 1u);
  EXPECT_EQ(choosers_.messages[0].text, "图标文件不存在！");
  EXPECT_EQ(choosers_.messages[0].icon, MessageIcon::kError);

  // Not an icon at all: the window still opens and says so.
  const std::string text = dir_.File("notes.ico");
  // Seven bytes of text that do not form an icon header.
  WriteBytes(text, {'h', 'e', 'l', 'l', 'o', '!', '!'});
  choosers_.pictures.push_back(Utf8(text));
  const InspectionSeen notIcon = Inspect("检查图标...");
  ASSERT_TRUE(notIcon.shown);
  EXPECT_TRUE(notIcon.entries.empty());
  ASSERT_FALSE(notIcon.findings.empty());
  EXPECT_EQ(notIcon.findings[0].mid(0, 3), (QStringList{"错误", "", "not-an-icon"}));
  // With no entries there is nothing to draw, so the sheet is empty.
  EXPECT_TRUE(notIcon.sheet.isEmpty());
}

}  // namespace
}  // namespace zelmor::testing
