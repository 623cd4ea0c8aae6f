// SPDX-License-Identifier: GPL-3.0-or-later
#include "inspect/contact_sheet.h"

#include <algorithm>
#include <new>

#include "decode/picture_file.h"
#include "inspect/pixel_font.h"
#include "overlay/shown_entry.h"

namespace zelmor {
namespace {

// kMargin surrounds the sheet and separates the two copies and the rows. kLabelGap separates a
// picture from its label only when there is a picture.
constexpr int32_t kMargin = 8;
constexpr int32_t kLabelGap = 3;
// A quarter of the bitmap limit (8192 x 8192 pixels): enough for every entry
// a real icon holds at 100 %, and with the largest picture it shows decoded
// beside it, the sheet stays well inside the imaging limit.
constexpr uint64_t kMaxSheetBytes = kMaxBitmapBytes / 4;

// Example: entry 3 decoded at 48x48 from a 32-bit PNG gives "#3 48x48 32 png". Unknown bits show
// as "?", and an undecoded entry shows as "#3 ?".
std::string Label(const InspectedEntry& entry) {
  std::string label = "#" + std::to_string(entry.index) + " ";
  if (!entry.width) {
    return label + "?";
  }
  return label + std::to_string(*entry.width) + "x" + std::to_string(*entry.height) + " " +
         (entry.bits ? std::to_string(*entry.bits) : std::string("?")) +
         (entry.png ? " png" : " bmp");
}

// The low byte of 0xAARRGGBB goes first, so bytes land as blue, green, red, alpha, as Bitmap lays
// them out. Bounds are not checked: callers pass rectangles from the layout.
void Fill(Bitmap& sheet, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t argb) {
  for (int32_t row = y; row < y + height; ++row) {
    uint8_t* pixel = sheet.row(row) + 4 * static_cast<std::ptrdiff_t>(x);
    for (int32_t col = 0; col < width; ++col, pixel += 4) {
      for (int i = 0; i < 4; ++i) {
        pixel[i] = static_cast<uint8_t>(argb >> (8 * i));
      }
    }
  }
}

// `picture` over an opaque background already in the sheet, straight alpha,
// rounded to the nearest value.
void Composite(Bitmap& sheet, int32_t x, int32_t y, const Bitmap& picture) {
  // Only colour bytes are blended and the background's alpha is kept. Example: source 255 at alpha
  // 128 over 0 gives (32640 + 0 + 127) / 255 = 128.
  for (int32_t row = 0; row < picture.height(); ++row) {
    const uint8_t* src = picture.row(row);
    uint8_t* dst = sheet.row(y + row) + 4 * static_cast<std::ptrdiff_t>(x);
    for (int32_t col = 0; col < picture.width(); ++col, src += 4, dst += 4) {
      const uint32_t alpha = src[3];
      for (int i = 0; i < 3; ++i) {
        dst[i] = static_cast<uint8_t>((src[i] * alpha + dst[i] * (255 - alpha) + 127) / 255);
      }
    }
  }
}

}  // namespace

// Stacks entries top to bottom: each row holds the picture twice side by side, then its label. The
// sums run in 64 bits and are checked before the int32 casts.
std::optional<SheetLayout> LayOutContactSheet(const IconInspection& inspection) {
  if (inspection.entries.empty()) {
    return std::nullopt;
  }
  SheetLayout layout;
  // 64-bit sums: 65535 entries of 16384 rows pass any 32-bit side.
  uint64_t width = 0;
  // The first row starts below the top margin.
  uint64_t y = kMargin;
  for (const InspectedEntry& entry : inspection.entries) {
    SheetCell cell;
    cell.label = Label(entry);
    const uint64_t w = entry.width ? static_cast<uint64_t>(*entry.width) : 0;
    const uint64_t h = entry.height ? static_cast<uint64_t>(*entry.height) : 0;
    // The row needs two copies and the gap between them; the outer margins are added once below.
    // The label alone may be wider.
    width = std::max({width, 2 * w + kMargin, static_cast<uint64_t>(TextWidth(cell.label))});
    const uint64_t labelY = y + h + (h > 0 ? kLabelGap : 0);
    const uint64_t next = labelY + kGlyphHeight + kMargin;
    // Checked on each row so a long list stops early, and so `y` stays small enough for the casts
    // and the final product.
    if (next > kMaxSheetBytes) {
      return std::nullopt;
    }
    cell.lightX = kMargin;
    // The dark copy starts after the light copy's width and one margin.
    cell.darkX = static_cast<int32_t>(kMargin + w + kMargin);
    cell.y = static_cast<int32_t>(y);
    cell.labelY = static_cast<int32_t>(labelY);
    layout.cells.push_back(std::move(cell));
    y = next;
  }
  // Left and right margins: the sheet is 2w + 3 margins wide for its widest row. Example: w 256
  // gives 536.
  width += 2 * kMargin;
  // The sheet's byte size against the cap. Example: 8192 x 8192 x 4 equals it exactly and passes.
  if (width * y * 4 > kMaxSheetBytes) {
    return std::nullopt;
  }
  layout.width = static_cast<int32_t>(width);
  layout.height = static_cast<int32_t>(y);
  return layout;
}

// Lays out first, then decodes each entry's block once more and draws it into its cell.
std::optional<Bitmap> DrawContactSheet(std::span<const uint8_t> bytes,
                                       const IconInspection& inspection) {
  const std::optional<SheetLayout> layout = LayOutContactSheet(inspection);
  if (!layout) {
    return std::nullopt;
  }
  std::optional<Bitmap> sheet;
  try {
    // A failed allocation gives no sheet rather than an exception.
    sheet.emplace(layout->width, layout->height);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  // The new bitmap is transparent, and Composite expects an opaque background beneath.
  Fill(*sheet, 0, 0, layout->width, layout->height, kSheetBackground);
  for (std::size_t i = 0; i < layout->cells.size(); ++i) {
    const SheetCell& cell = layout->cells[i];
    const InspectedEntry& entry = inspection.entries[i];
    // The label is drawn even for an entry without a picture.
    DrawText(*sheet, cell.lightX, cell.labelY, cell.label, kSheetLabel);
    if (!entry.width) {
      continue;
    }
    const std::optional<std::span<const uint8_t>> block = IconEntryBytes(bytes, entry.directory);
    // Each entry as Windows shows it; the same bytes decode to a picture of
    // the same size as during the inspection.
    const std::optional<Bitmap> picture =
        block ? DecodeIconEntryAsShown(block->data(), static_cast<uint32_t>(block->size()))
              : std::nullopt;
    // A block that decodes to a different size than at inspection would not fit its cell, so it is
    // left as a label only.
    if (!picture || picture->width() != *entry.width || picture->height() != *entry.height) {
      continue;
    }
    const int32_t width = picture->width();
    const int32_t height = picture->height();
    // Each background covers just the picture's rectangle, so the grey sheet shows around it.
    Fill(*sheet, cell.lightX, cell.y, width, height, kSheetLight);
    Fill(*sheet, cell.darkX, cell.y, width, height, kSheetDark);
    Composite(*sheet, cell.lightX, cell.y, *picture);
    Composite(*sheet, cell.darkX, cell.y, *picture);
  }
  return sheet;
}

}  // namespace zelmor
