// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/more_options_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zelmor {
namespace {

// This is a linear search, which is enough for these short lists.
bool Contains(const std::vector<int32_t>& values, int32_t value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// Callers add widgets through group->layout(), which is the horizontal layout created here.
QGroupBox* Row(const QString& title, QWidget* parent) {
  auto* group = new QGroupBox(title, parent);
  new QHBoxLayout(group);
  return group;
}

}  // namespace

CMoreOptionsDlg::CMoreOptionsDlg(const MoreOptions& current, int32_t chosenDepth, QWidget* parent)
    : QDialog(parent) {
  // The window has only a caption, a window menu and a close button, with no minimise or maximise
  // box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("更多选项"));
  auto* layout = new QVBoxLayout(this);

  QGroupBox* sizes = Row(QStringLiteral("附加尺寸"), this);
  // Each box is keyed by its size so that Chosen can read it back. A stored size outside
  // kExtraSizes gets no box, so OK drops it.
  for (const int32_t size : kExtraSizes) {
    auto* box = new QCheckBox(QStringLiteral("%1*%1").arg(size), sizes);
    box->setChecked(Contains(current.extraSizes, size));
    sizes->layout()->addWidget(box);
    extra_sizes_[size] = box;
  }
  layout->addWidget(sizes);

  QGroupBox* depths = Row(QStringLiteral("附加色深（与所选色深一并写入）"), this);
  // Depths work the same way as sizes. A stored depth outside kExtraDepths has no box and is lost
  // on OK.
  for (const int32_t bits : kExtraDepths) {
    auto* box = new QCheckBox(QStringLiteral("%1位").arg(bits), depths);
    box->setChecked(Contains(current.extraDepths, bits));
    depths->layout()->addWidget(box);
    extra_depths_[bits] = box;
  }
  layout->addWidget(depths);

  QGroupBox* fit = Row(QStringLiteral("非正方形图片"), this);
  // The three buttons are siblings in one group box, so Qt's automatic radio exclusivity lets only
  // one of them stay checked.
  for (const auto& [mode, text] : {std::pair{FitMode::kStretch, QStringLiteral("拉伸")},
                                   std::pair{FitMode::kContain, QStringLiteral("完整显示")},
                                   std::pair{FitMode::kCover, QStringLiteral("填满裁剪")}}) {
    auto* button = new QRadioButton(text, fit);
    button->setChecked(mode == current.fit);
    fit->layout()->addWidget(button);
    fits_[mode] = button;
  }
  layout->addWidget(fit);

  png256_ = new QCheckBox(QStringLiteral("PNG 压缩 256 像素图像"), this);
  png256_->setChecked(current.png256);
  layout->addWidget(png256_);
  merge_drops_ = new QCheckBox(QStringLiteral("多个拖入文件合成一个图标"), this);
  merge_drops_->setChecked(current.mergeDrops);
  layout->addWidget(merge_drops_);
  adaptive_palette_ = new QCheckBox(QStringLiteral("自适应调色板"), this);
  adaptive_palette_->setChecked(current.adaptivePalette);
  layout->addWidget(adaptive_palette_);
  dither_ = new QCheckBox(QStringLiteral("抖动"), this);
  dither_->setChecked(current.dither);
  layout->addWidget(dither_);
  // The palette boxes are enabled when the chosen depth is below 32 or any ticked extra depth is
  // below 32. For example, chosen 32 with 8 ticked enables them, while chosen 32 with only 32
  // ticked disables them.
  const auto offerPalettes = [this, chosenDepth] {
    bool below32 = chosenDepth < 32;
    for (const auto& [bits, box] : extra_depths_) {
      below32 = below32 || (bits < 32 && box->isChecked());
    }
    adaptive_palette_->setEnabled(below32);
    dither_->setEnabled(below32);
  };
  for (const auto& [bits, box] : extra_depths_) {
    // Every toggle of an extra depth box re-runs the check.
    connect(box, &QCheckBox::toggled, this, offerPalettes);
  }
  // This first run makes the initial enabled state match the stored choices before the window
  // opens.
  offerPalettes();

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // The window takes the size its layout asks for and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

int CMoreOptionsDlg::DoModal() {
  return exec();
}

MoreOptions CMoreOptionsDlg::Chosen() const {
  MoreOptions chosen;
  // std::map walks its keys in ascending order, so the extra sizes and depths come out smallest
  // first, for example {20, 72]. WithExtraSizes re-sorts the sizes later.
  for (const auto& [size, box] : extra_sizes_) {
    if (box->isChecked()) {
      chosen.extraSizes.push_back(size);
    }
  }
  for (const auto& [bits, box] : extra_depths_) {
    if (box->isChecked()) {
      chosen.extraDepths.push_back(bits);
    }
  }
  // The last checked button wins. If none is checked, fit keeps the default kStretch.
  for (const auto& [mode, button] : fits_) {
    if (button->isChecked()) {
      chosen.fit = mode;
    }
  }
  chosen.png256 = png256_->isChecked();
  chosen.mergeDrops = merge_drops_->isChecked();
  // A disabled box is read as it stands, so a tick it held before being disabled is still
  // returned.
  chosen.adaptivePalette = adaptive_palette_->isChecked();
  chosen.dither = dither_->isChecked();
  return chosen;
}

}  // namespace zelmor
