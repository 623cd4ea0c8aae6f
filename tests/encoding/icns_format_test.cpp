// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoding/icns_format.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "encoding/ico_format.h"

namespace zelmor {
namespace {

// Copies a string's characters as bytes, so expected file contents can be spelled as text.
std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(IcnsFormat, EachSizeGoesUnderItsOneAndTwoTimesKinds) {
  // 48 and 2048 have no icns kind and map to an empty list; 16, 128 and 1024 have one kind each.
  const std::vector<std::pair<int32_t, std::vector<std::string>>> cases = {
      {16, {"icp4"}},           {32, {"icp5", "ic11"}}, {64, {"icp6", "ic12"}},
      {128, {"ic07"}},          {256, {"ic08", "ic13"}}, {512, {"ic09", "ic14"}},
      {1024, {"ic10"}},         {48, {}},               {2048, {}},
  };
  for (const auto& [size, types] : cases) {
    EXPECT_EQ(IcnsTypesForSize(size), types) << size;
  }
  // Each size IcnsSizes lists must have at least one kind.
  for (const int32_t size : IcnsSizes()) {
    EXPECT_FALSE(IcnsTypesForSize(size).empty()) << size;
  }
}

// Header, table of contents and elements, every length big-endian and
// counting its own 8 bytes.
TEST(IcnsFormat, WritesTheHeaderTableOfContentsAndElements) {
  const std::vector<IcnsElement> elements = {{"icp4", Bytes("abc")}, {"ic11", Bytes("")}};
  const std::vector<uint8_t> file = BuildIcnsFile(elements);
  // The file length is 8 + 24 + 11 + 8 = 0x33, and the TOC length is 8 plus 8 per element, 0x18.
  // Each TOC entry repeats its element's full length: 11 for three data bytes and 8 for none.
  const std::string expected = std::string("icns") + std::string("\0\0\0\x33", 4) +
                               "TOC " + std::string("\0\0\0\x18", 4) +  //
                               "icp4" + std::string("\0\0\0\x0b", 4) +  //
                               "ic11" + std::string("\0\0\0\x08", 4) +  //
                               "icp4" + std::string("\0\0\0\x0b", 4) + "abc" +
                               "ic11" + std::string("\0\0\0\x08", 4);
  EXPECT_EQ(file, Bytes(expected));
}

TEST(IcnsFormat, ReadsBackWhatItWrites) {
  std::vector<IcnsElement> elements;
  for (const int32_t size : IcnsSizes()) {
    for (const std::string& type : IcnsTypesForSize(size)) {
      // Data lengths follow size % 97 and are filled with 0x5A.
      elements.push_back({type, std::vector<uint8_t>(static_cast<std::size_t>(size % 97), 0x5A)});
    }
  }
  // The reader must return the elements in the order they were written.
  const auto read = ReadIcnsFile(BuildIcnsFile(elements));
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->size(), elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    EXPECT_EQ((*read)[i].type, elements[i].type);
    EXPECT_EQ((*read)[i].data, elements[i].data);
  }
}

TEST(IcnsFormat, RefusesBadTypes) {
  // A type must be four characters, and "TOC " is refused because the writer builds its own table
  // of contents.
  EXPECT_THROW(BuildIcnsFile(std::vector<IcnsElement>{{"ic1", {}}}), std::invalid_argument);
  EXPECT_THROW(BuildIcnsFile(std::vector<IcnsElement>{{"TOC ", {}}}), std::invalid_argument);
}

// Damage the reader must notice rather than read past or trust.
TEST(IcnsFormat, ReaderRefusesDamagedFiles) {
  const std::vector<uint8_t> good = BuildIcnsFile(std::vector<IcnsElement>{{"ic07", Bytes("xy")}});
  ASSERT_TRUE(ReadIcnsFile(good).has_value());
  // Returns a copy of the good file with one byte changed.
  const auto damaged = [&good](std::size_t at, uint8_t value) {
    std::vector<uint8_t> bytes = good;
    bytes.at(at) = value;
    return bytes;
  };
  // Header 0-7, TOC 8-23 (its entry's length at 20-23), element 24-33.
  EXPECT_FALSE(ReadIcnsFile(damaged(0, 'x')).has_value()) << "magic";
  // The whole length is 34 (0x22); setting its low byte to 0x30 makes it disagree with the file's
  // size.
  EXPECT_FALSE(ReadIcnsFile(damaged(7, 0x30)).has_value()) << "whole length";
  // The TOC entry's length changes from 10 to 11, no longer matching the element.
  EXPECT_FALSE(ReadIcnsFile(damaged(23, 0x0b)).has_value()) << "TOC disagrees";
  // Length 7 is less than the element's own 8 header bytes.
  EXPECT_FALSE(ReadIcnsFile(damaged(31, 0x07)).has_value()) << "element shorter than its header";
  // Length 11 runs one byte past the end of the file.
  EXPECT_FALSE(ReadIcnsFile(damaged(31, 0x0b)).has_value()) << "element past the end";
  std::vector<uint8_t> cut(good.begin(), good.end() - 1);
  // The whole length is fixed to the shortened size of 33, so only the element overruns.
  cut[7] = static_cast<uint8_t>(cut.size());
  EXPECT_FALSE(ReadIcnsFile(cut).has_value()) << "cut inside an element";
  // Three bytes cannot hold even the 8-byte header.
  EXPECT_FALSE(ReadIcnsFile(std::vector<uint8_t>{'i', 'c', 'n'}).has_value());
}

// A cursor is the icon layout with idType 2, each entry's hotspot kept in
// the planes and bit-count fields.
TEST(CursorLayout, KeepsTheHotspotFields) {
  // Neither value fits a real plane count or depth, and 300 needs both bytes of its little-endian
  // field, so the checks show the fields are copied unchanged.
  IconBlock block = MakePngBlock(2, 2, {1, 2, 3});
  block.entry.wPlanes = 7;
  block.entry.wBitCount = 300;
  std::vector<uint8_t> file;
  WriteIconBlocks(
      std::vector<IconBlock>{block},
      [&file](std::span<const uint8_t> piece) { file.insert(file.end(), piece.begin(), piece.end()); },
      kCursorType);
  // 6 header bytes, one 16-byte entry and the 3 PNG bytes.
  ASSERT_EQ(file.size(), 6u + 16u + 3u);
  EXPECT_EQ(file[2], 2) << "idType";
  EXPECT_EQ(file[6 + 4] | (file[6 + 5] << 8), 7);
  EXPECT_EQ(file[6 + 6] | (file[6 + 7] << 8), 300);
}

}  // namespace
}  // namespace zelmor
