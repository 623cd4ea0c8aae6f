// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/finding_texts.h"

#include <array>
#include <utility>

namespace zelmor {
namespace {

// The element count is written out and must cover the rows listed. Each inspector finding code
// maps to one UTF-8 text.
constexpr std::array<std::pair<std::string_view, const char*>, 18> kFindingTexts = {{
    {"not-an-icon", "不是图标文件：文件太短、类型不是 1、没有图像，或目录超出文件末尾"},
    {"entry-outside-file", "图像数据超出文件末尾"},
    {"entry-undecodable", "图像无法解码：既不是可读的 PNG，也不是可读的位图"},
    {"entries-overlap", "两个图像共用同一段字节"},
    {"size-mismatch", "目录中的宽度或高度与图像本身不符"},
    {"png-not-rgba", "PNG 图像不是 8 位 RGBA（颜色类型 6）"},
    {"reserved-not-zero", "保留字段不是 0"},
    {"planes-not-one", "颜色平面数（wPlanes）不是 1"},
    {"bits-mismatch", "目录中的位数或颜色数与图像不符"},
    {"duplicate-entry", "有两个尺寸和色深都相同的图像"},
    {"not-square", "图像的宽度和高度不同"},
    {"no-256", "没有 256×256 的图像，electron-builder 需要它"},
    {"png-small-entry", "小于 256×256 的图像以 PNG 存储，Windows XP 等无法读取"},
    {"over-1mib", "文件大于 1 MiB"},
    {"ascending-order", "第一个图像比后面的图像小，应从大到小排列"},
    {"unused-bytes", "文件中有目录和图像都未用到的字节"},
    {"mask-colour-not-black",
     "低于 32 位的图像中，被掩码遮住的像素不是黑色，Windows 会显示反色的毛边"},
    {"alpha-all-zero", "32 位图像的 Alpha 字节全为 0，程序会改用 AND 掩码"},
}};

}  // namespace

// A linear scan returns the first match. An unknown code gives an empty QString, which
// FillFindings replaces with the inspector's own message.
QString FindingText(std::string_view code) {
  for (const auto& [known, text] : kFindingTexts) {
    if (known == code) {
      return QString::fromUtf8(text);
    }
  }
  return {};
}

}  // namespace zelmor
