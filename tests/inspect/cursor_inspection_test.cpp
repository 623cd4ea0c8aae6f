// SPDX-License-Identifier: GPL-3.0-or-later
// Cursors through the inspector: the directory reader takes idType 2 when
// asked, shows each entry's hotspot, and the overlay engine still refuses them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/picture_file.h"
#include "inspect/icon_inspection.h"
#include "inspect/inspection_json.h"
#include "inspect/inspection_text.h"
#include "overlay/ico_reader.h"
#include "tests/inspect/inspect_fixtures.h"
#include "tests/support/ico_builder.h"

namespace zelmor {
namespace {

using testing::BitmapBlock;
using testing::IcoBuilder;
using testing::IcoEntry;

// Builds a one-entry directory with the given idType over a 16 x 16 32-bit block. A cursor reads
// planes 3 and bit count 12 as its hotspot, so type 2 gives hotspot 3,12.
std::vector<uint8_t> Cursor(uint16_t type) {
  IcoEntry entry;
  entry.data = BitmapBlock(16, 16, 32);
  entry.width = 16;
  entry.height = 16;
  entry.planes = 3;
  entry.bitCount = 12;
  return IcoBuilder().Type(type).Add(entry).Build();
}

TEST(CursorDirectory, TakenOnlyWhereAskedForAndItsHotspotRead) {
  const std::vector<uint8_t> cursor = Cursor(2);
  // Without a kinds argument only icons pass, so idType 2 is refused as not an icon. Asking for
  // icon-or-cursor admits 2 but still refuses 3.
  EXPECT_EQ(CheckIcoDirectory(cursor), IcoFault::kNotIcon) << "the overlay engine's reading";
  EXPECT_EQ(CheckIcoDirectory(cursor, IcoDirectoryKinds::kIconOrCursor), IcoFault::kNone);
  EXPECT_EQ(CheckIcoDirectory(Cursor(3), IcoDirectoryKinds::kIconOrCursor), IcoFault::kNotIcon);
  const std::optional<CursorHotspot> hotspot = ReadCursorHotspot(cursor, 0);
  ASSERT_TRUE(hotspot);
  EXPECT_EQ(hotspot->x, 3);
  EXPECT_EQ(hotspot->y, 12);
  EXPECT_FALSE(ReadCursorHotspot(Cursor(1), 0)) << "an icon has none";
}

TEST(CursorDirectory, InspectionShowsTheHotspotInTextAndJson) {
  const ImagingSession imaging;
  IconInspection cursor = InspectIcon(Cursor(2));
  cursor.file = "arrow.cur";
  // A 6-byte header plus one 16-byte directory entry puts the block at offset 22, which leaves
  // 1150 - 22 = 1128 bytes for it.
  EXPECT_EQ(FormatInspectionText(cursor),
            "arrow.cur: 1150 bytes, 1 entries\n"
            "  entry 0: 16x16 32-bit bmp, 1128 bytes at offset 22 (directory: hotspot 3,12)\n");
  const std::string json = FormatInspectionJson(std::span<const IconInspection>(&cursor, 1));
  EXPECT_NE(json.find("\"type\": 2"), std::string::npos) << json;
  EXPECT_NE(json.find("\"hotspot\": {\"x\": 3, \"y\": 12}"), std::string::npos) << json;

  // Under idType 1 the same planes and bit count are plain directory fields, so no hotspot key
  // appears.
  IconInspection icon = InspectIcon(Cursor(1));
  EXPECT_EQ(FormatInspectionJson(std::span<const IconInspection>(&icon, 1)).find("hotspot"),
            std::string::npos);
}

}  // namespace
}  // namespace zelmor
