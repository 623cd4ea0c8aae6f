// SPDX-License-Identifier: GPL-3.0-or-later
// The "更多选项" window: its choices reach the engines, its defaults leave
// every run as it was, and several dropped files can make one icon.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/control_ids.h"
#include "app/more_options_dlg.h"
#include "generate/generate_icon.h"
#include "lines/line_random.h"
#include "overlay/overlay_icon.h"
#include "tests/app/dialog_harness.h"

namespace zelmor::testing {
namespace {

class MoreOptionsTest : public DialogTest {
 protected:
  QAction* MenuEntry(const QString& text) const {
    for (QAction* action : dialog_->SystemMenu()->actions()) {
      if (action->text() == text) {
        return action;
      }
    }
    return nullptr;
  }

  // Opens the window from the menu; `act` sees it (the texts of its boxes and
  // buttons toggled by `tick`) and closes it by OK or, with `confirm` false,
  // by Cancel.
  void ChooseOptions(const QStringList& tick, bool confirm = true,
                     std::function<void(CMoreOptionsDlg*)> look = {}) {
    // Set inside the check, so the test can tell afterwards that the window really opened.
    bool seen = false;
    Await([&] {
      // Returns false until the options window is the active modal widget.
      auto* options = qobject_cast<CMoreOptionsDlg*>(QApplication::activeModalWidget());
      if (options == nullptr) {
        return false;
      }
      seen = true;
      if (look) {
        // look runs before any box is clicked, so it sees the choices already in force.
        look(options);
      }
      // Each text clicks every button bearing it, so clicking a ticked box a second time unticks
      // it.
      for (const QString& text : tick) {
        bool found = false;
        for (QAbstractButton* button : options->findChildren<QAbstractButton*>()) {
          if (button->text() == text) {
            // On the box itself: a wide box's label may not reach its middle.
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
            found = true;
          }
        }
        EXPECT_TRUE(found) << Utf8(text);
      }
      // OK keeps the choices and Cancel drops them; either way the window must be hidden
      // afterwards.
      auto* buttons = options->findChild<QDialogButtonBox*>();
      QTest::mouseClick(buttons->button(confirm ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                        Qt::LeftButton);
      EXPECT_TRUE(options->isHidden());
      return true;
    });
    QAction* entry = MenuEntry("更多选项...");
    ASSERT_NE(entry, nullptr);
    // Triggering opens the window modally; the check above answers it before trigger returns.
    entry->trigger();
    EXPECT_TRUE(seen);
  }
};

TEST_F(MoreOptionsTest, DefaultsWriteTheBytesOfTheOldEngineCalls) {
  const QString picture = MakePicture("wide.png");  // 20 x 12: the fit would show
  const QString icon = MakeIcon("in.ico");
  struct Case {
    const char* name;
    std::function<void()> arrange;
    QString input;
    std::function<bool(const std::string&)> oldCall;
  };
  // Line settings as the old calls took them: no lines, and lines with the 3 to 6 counts typed
  // below.
  const LineOverlaySettings noLines{false, 0, 0, 255};
  const LineOverlaySettings lines{true, 3, 6, 255};
  const std::vector<Case> cases = {
      {"every size at 8 bits",
       [&] {
         Click(IDC_BUTTON_SELECT_ALL);
         Click(IDC_RADIO_DEPTH8);
       },
       picture,
       [&](const std::string& out) {
         // The old call for this case: every size largest first, all at 8 bits.
         return zelmor::GenerateIconFile(Utf8(picture), out, noLines,
                                         {256, 128, 96, 64, 48, 32, 24, 16}, 8);
       }},
      {"lines at 32 bits", [&] { dialog_->CheckDlgButton(IDC_CHECK_LINES, 1); }, picture,
       [&](const std::string& out) {
         return zelmor::GenerateIconFile(Utf8(picture), out, lines, {48}, 32);
       }},
      {"an icon redrawn", [&] { dialog_->CheckDlgButton(IDC_CHECK_LINES, 1); }, icon,
       [&](const std::string& out) {
         // An icon input went to the overlay call with colour 255 and the same 3 to 6 counts.
         return zelmor::OverlayLinesOnIconFile(Utf8(icon), out, 255, 3, 6);
       }},
  };
  // Numbers the output files so each case writes its own pair.
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs again so each case begins from a fresh dialog and recorder.
    SetUp();
    engines_.calls.clear();
    c.arrange();
    SetText(IDC_EDIT_MIN_LINES, "3");
    SetText(IDC_EDIT_MAX_LINES, "6");
    const std::string ours = dir_.File("ours" + std::to_string(run) + ".ico");
    const std::string old = dir_.File("old" + std::to_string(run++) + ".ico");
    SetText(IDC_EDIT_INPUT, c.input);
    SetText(IDC_EDIT_OUTPUT, Utf8(ours));
    // The same seed before both runs makes the random lines identical, so the two files can be
    // compared byte for byte.
    LineRandom::Seed(99);
    Click(IDC_BUTTON_GENERATE);
    ASSERT_EQ(engines_.calls.size(), 1u);
    // The default options add nothing: no PNG-stored entries, and stretching to fit.
    EXPECT_EQ(engines_.calls[0].settings.pngMinSize, 0);
    EXPECT_EQ(engines_.calls[0].settings.fit, FitMode::kStretch);
    EXPECT_EQ(engines_.calls[0].inputs, std::vector<std::string>{Utf8(c.input)});
    LineRandom::Seed(99);
    ASSERT_TRUE(c.oldCall(old));
    const std::vector<uint8_t> bytes = ReadBytes(ours);
    ASSERT_FALSE(bytes.empty());
    // Identical bytes show that the defaults of the options window leave the output as the old
    // direct engine call made it.
    EXPECT_EQ(bytes, ReadBytes(old));
  }
}

TEST_F(MoreOptionsTest, ChoicesReachBothEnginesAndLastAsLongAsTheWindow) {
  // Extra sizes 40 and 72, extra depths 8 and 32, cover fitting, and PNG storage for 256 px
  // entries.
  ChooseOptions({"40*40", "72*72", "8位", "32位", "填满裁剪", "PNG 压缩 256 像素图像"});
  dialog_->CheckDlgButton(IDC_CHECK_SIZE256, 1);
  SetText(IDC_EDIT_INPUT, MakePicture("wide.png"));
  Click(IDC_BUTTON_GENERATE);
  ASSERT_EQ(engines_.calls.size(), 1u);
  const EngineCall& call = engines_.calls[0];
  // The ticked 256 and the default 48 join the extra 72 and 40, all ordered largest first.
  EXPECT_EQ(call.sizes, (std::vector<int32_t>{256, 72, 48, 40}));
  // The chosen 32-bit depth comes first; the extra 32 adds no second copy, so 8 follows alone.
  EXPECT_EQ(call.settings.depths, (std::vector<int32_t>{32, 8})) << "32 is the chosen depth";
  EXPECT_EQ(call.settings.pngMinSize, 256);
  EXPECT_EQ(call.settings.fit, FitMode::kCover);
  // Each size appears twice in the written icon, once for each of the two depths.
  EXPECT_EQ(IconSizes(Text(IDC_EDIT_OUTPUT)), (std::vector<int>{256, 256, 72, 72, 48, 48, 40, 40}));
  EXPECT_EQ(Text(IDC_STATIC_STATUS), "生成成功：" + Text(IDC_EDIT_OUTPUT));

  // Sizes and depths play no part for an icon; PNG storage does.
  SetText(IDC_EDIT_INPUT, MakeIcon("in.ico"));
  SetText(IDC_EDIT_OUTPUT, "");
  Click(IDC_BUTTON_GENERATE);
  ASSERT_EQ(engines_.calls.size(), 2u);
  // An icon input still goes to the overlay call, which receives the PNG size.
  EXPECT_TRUE(engines_.calls[1].overlay);
  EXPECT_EQ(engines_.calls[1].settings.pngMinSize, 256);

  // Cancel changes nothing; the window opens with the choices in force.
  const MoreOptions before = dialog_->GetMoreOptions();
  QStringList ticked;
  // look runs before the two ticks, so it records what the window opened with; Cancel then drops
  // the ticks.
  ChooseOptions({"20*20", "拉伸"}, false, [&ticked](CMoreOptionsDlg* options) {
    for (QAbstractButton* button : options->findChildren<QAbstractButton*>()) {
      if (button->isCheckable() && button->isChecked()) {
        ticked.append(button->text());
      }
    }
  });
  EXPECT_EQ(ticked,
            (QStringList{"40*40", "72*72", "8位", "32位", "填满裁剪", "PNG 压缩 256 像素图像"}));
  EXPECT_EQ(dialog_->GetMoreOptions(), before);

  // Extra sizes alone are enough to run.
  Click(IDC_BUTTON_CLEAR_SIZES);
  SetText(IDC_EDIT_INPUT, MakePicture("only-extra.png"));
  Click(IDC_BUTTON_GENERATE);
  ASSERT_EQ(engines_.calls.size(), 3u);
  // Clearing the main sizes leaves only the extra 72 and 40, largest first.
  EXPECT_EQ(engines_.calls[2].sizes, (std::vector<int32_t>{72, 40}));
}

TEST_F(MoreOptionsTest, PaletteChoicesAreOfferedBelow32BitsAndReachTheEngine) {
  // Finds the adaptive palette and dither boxes by their texts, expecting both to exist.
  const auto paletteBoxes = [](CMoreOptionsDlg* options) {
    std::vector<QCheckBox*> boxes;
    for (const QString& text : {QStringLiteral("自适应调色板"), QStringLiteral("抖动")}) {
      for (QCheckBox* box : options->findChildren<QCheckBox*>()) {
        if (box->text() == text) boxes.push_back(box);
      }
    }
    EXPECT_EQ(boxes.size(), 2u);
    return boxes;
  };
  // Runs a picture with a fresh output and returns the settings of the last engine call, or
  // default settings if no call was made.
  const auto generate = [this](const char* name) {
    SetText(IDC_EDIT_INPUT, MakePicture(name));
    SetText(IDC_EDIT_OUTPUT, "");
    Click(IDC_BUTTON_GENERATE);
    EXPECT_FALSE(engines_.calls.empty());
    return engines_.calls.empty() ? IconOutputSettings{} : engines_.calls.back().settings;
  };

  // At 32 bits alone the boxes are greyed, and a click on them does nothing.
  ChooseOptions({"自适应调色板", "抖动"}, true, [&](CMoreOptionsDlg* options) {
    // look runs before the ticks are clicked, so the boxes are seen disabled and the clicks then
    // change nothing.
    for (QCheckBox* box : paletteBoxes(options)) EXPECT_FALSE(box->isEnabled());
  });
  // The palette choice stays at its default.
  EXPECT_EQ(generate("a.png").palette, PaletteChoice{});

  // An extra depth below 32 offers them, and they pass through.
  ChooseOptions({"8位", "自适应调色板", "抖动"});
  fprintf(stderr, "DEBUG %d %d %zu\n", dialog_->GetMoreOptions().adaptivePalette,
          dialog_->GetMoreOptions().dither, dialog_->GetMoreOptions().extraDepths.size());
  const IconOutputSettings extra = generate("b.png");
  EXPECT_EQ(extra.depths, (std::vector<int32_t>{32, 8}));
  // Ticking dither gives Floyd-Steinberg dithering with the adaptive palette.
  EXPECT_EQ(extra.palette, (PaletteChoice{PaletteKind::kAdaptive, DitherKind::kFloydSteinberg}));

  // So does a chosen depth below 32; the window shows the choices in force.
  Click(IDC_RADIO_DEPTH4);
  // Clicking 8位 again unticks the extra 8 bits and clicking 抖动 again unticks dither; look sees the
  // boxes before those clicks, still enabled and ticked.
  ChooseOptions({"8位", "抖动"}, true, [&](CMoreOptionsDlg* options) {
    for (QCheckBox* box : paletteBoxes(options)) {
      EXPECT_TRUE(box->isEnabled());
      EXPECT_TRUE(box->isChecked());
    }
  });
  const IconOutputSettings four = generate("c.png");
  // With the extra 8 gone, only the chosen 4 bits remain.
  EXPECT_EQ(four.depths, std::vector<int32_t>{4});
  // The adaptive palette is kept and dither is now off.
  EXPECT_EQ(four.palette, (PaletteChoice{PaletteKind::kAdaptive, DitherKind::kNone}));
}

TEST_F(MoreOptionsTest, MergedDropMakesOneIconBesideTheFirstFile) {
  const QString first = MakePicture("first.png");
  const QString second = MakePicture("second.png");
  const QString icon = MakeIcon("third.ico");

  // Ticking merge turns a drop of several files into one engine call.
  ChooseOptions({"多个拖入文件合成一个图标"});
  // Size 16 joins the default 48, giving 48 then 16.
  dialog_->CheckDlgButton(IDC_CHECK_SIZE16, 1);
  DropFiles({first, second, icon});
  ASSERT_EQ(engines_.calls.size(), 1u);
  const EngineCall& call = engines_.calls[0];
  // With merging, even an icon among the files goes to the picture engine, not the overlay.
  EXPECT_FALSE(call.overlay) << "an .ico among merged files offers its entries";
  EXPECT_EQ(call.inputs, (std::vector<std::string>{Utf8(first), Utf8(second), Utf8(icon)}));
  // The output is named after the first file, in its folder, with 生成.ico in place of its
  // extension.
  const QString output = Utf8(dir_.File("first生成.ico"));
  EXPECT_EQ(call.output, Utf8(output));
  EXPECT_EQ(call.sizes, (std::vector<int32_t>{48, 16}));
  EXPECT_EQ(call.state.status, "正在生成，请稍候...");
  // The input box shows the first dropped file.
  EXPECT_EQ(Text(IDC_EDIT_INPUT), first);
  EXPECT_EQ(Text(IDC_STATIC_STATUS), "生成成功：" + output);
  EXPECT_EQ(IconSizes(output), (std::vector<int>{48, 16}));
  // No output is named after any later file.
  EXPECT_FALSE(QFile::exists(Utf8(dir_.File("second生成.ico"))));

  // A lone dropped file runs as ever, an icon redrawn.
  engines_.calls.clear();
  DropFiles({icon});
  ASSERT_EQ(engines_.calls.size(), 1u);
  EXPECT_TRUE(engines_.calls[0].overlay);

  // A file that does not decode fails the whole merge; its message names it.
  engines_.calls.clear();
  choosers_.messages.clear();
  const std::string broken = dir_.File("broken.png");
  WriteBytes(broken, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
  // The earlier output is removed so the check below shows that the failing run left no file.
  QFile::remove(output);
  DropFiles({first, Utf8(broken)});
  ASSERT_EQ(engines_.calls.size(), 1u);
  ASSERT_EQ(choosers_.messages.size(), 1u);
  // The message begins with the name of the file that did not decode.
  EXPECT_TRUE(choosers_.messages[0].text.startsWith("broken.png："))
      << Utf8(choosers_.messages[0].text);
  EXPECT_EQ(Text(IDC_STATIC_STATUS), "生成失败，请检查参数");
  EXPECT_FALSE(QFile::exists(output));

  // A missing file stops the merge before any engine runs.
  engines_.calls.clear();
  // The missing file is caught before any engine call, with the same message as a missing input.
  DropFiles({first, Utf8(dir_.File("gone.png"))});
  EXPECT_TRUE(engines_.calls.empty());
  ASSERT_FALSE(choosers_.messages.empty());
  EXPECT_EQ(choosers_.messages.back().text, "输入文件不存在！");
}

TEST_F(MoreOptionsTest, WithoutMergingADropConvertsEachFile) {
  const QString first = MakePicture("first.png");
  const QString second = MakePicture("second.png");
  // Merging is off by default, so each file gets its own engine call, in drop order.
  DropFiles({first, second});
  ASSERT_EQ(engines_.calls.size(), 2u);
  EXPECT_EQ(engines_.calls[0].inputs, std::vector<std::string>{Utf8(first)});
  EXPECT_EQ(engines_.calls[1].inputs, std::vector<std::string>{Utf8(second)});
}

}  // namespace
}  // namespace zelmor::testing
