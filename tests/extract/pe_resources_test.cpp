// SPDX-License-Identifier: GPL-3.0-or-later
// The PE resource reader and the icon groups rebuilt from it, on programs
// laid out in code, sound and damaged on purpose.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "extract/pe_icon_groups.h"
#include "extract/pe_resources.h"
#include "tests/extract/extract_fixtures.h"
#include "tests/support/pe_builder.h"

namespace zelmor {
namespace {

using testing::AddIconGroup;
using testing::PeBuilder;
using Bytes = std::vector<uint8_t>;

// Writes v little-endian at `at`. The caller must keep at + 4 within the vector.
void Put32(Bytes& bytes, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Grouping runs only if reading set no error text. Either stage's error ends in `error`, and on
// failure the result is empty.
std::vector<PeIconGroup> Groups(const Bytes& file, PeResourceError& error) {
  const std::vector<PeResource> resources = ReadPeResources(file, error);
  if (!error.text.empty()) return {};
  return BuildPeIconGroups(resources, error);
}

TEST(PeIconGroups, RebuildEachGroupAsTheIconItCameFrom) {
  const Bytes first = testing::SoftIcon({48, 16}, 8, 1);
  const Bytes second = testing::SoftIcon({32}, 32, 2);
  PeBuilder pe;
  AddIconGroup(pe, 7, first, 1);
  // The images of the first group take 1 and 2, so this group's start at 3. The UTF-16 name must
  // come back as UTF-8.
  AddIconGroup(pe, 0, second, 3, u"APP\u00e9");
  pe.Add(16, 1, 0x409, Bytes(20, 0x55));  // a version resource, passed over
  PeResourceError error;
  const std::vector<PeIconGroup> groups = Groups(pe.Build(), error);
  EXPECT_EQ(error.text, "");
  ASSERT_EQ(groups.size(), 2u);
  // Named groups come first in the tree.
  EXPECT_EQ(groups[0].name, "APP\xc3\xa9");
  EXPECT_EQ(groups[0].ico, second);
  EXPECT_EQ(groups[1].name, "7");
  EXPECT_EQ(groups[1].ico, first);
}

TEST(PeIconGroups, AnImageIsTakenInTheGroupsLanguageFirst) {
  const Bytes icon = testing::SoftIcon({16}, 32, 3);
  PeBuilder pe;
  AddIconGroup(pe, 1, icon, 1);  // image 1 and the group in language 0x409
  // This copy differs only in its last byte. Under the same image id 1 but language 0x407, it must
  // not replace the 0x409 image.
  Bytes other = icon;
  other.back() ^= 0xFF;
  const uint32_t offset = 6 + 16;
  pe.Add(3, 1, 0x407, Bytes(other.begin() + offset, other.end()));
  PeResourceError error;
  const std::vector<PeIconGroup> groups = Groups(pe.Build(), error);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].ico, icon);
}

TEST(PeResources, AProgramWithoutResourcesHasNone) {
  Bytes file = PeBuilder().Build();
  // Zeroing the address and size of the resource directory entry means the program has no
  // resources. That is not an error.
  Put32(file, PeBuilder::kResourceDirectoryEntry, 0);
  Put32(file, PeBuilder::kResourceDirectoryEntry + 4, 0);
  PeResourceError error;
  EXPECT_TRUE(ReadPeResources(file, error).empty());
  EXPECT_EQ(error.text, "");
}

struct DamageCase {
  const char* name;
  // The file is built lazily, inside the test, for each case.
  std::function<Bytes()> file;
  const char* error;
};

// gtest prints the parameter through this, so a failure shows the case's name.
void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name;
}

PeBuilder OneGroup() {
  PeBuilder pe;
  AddIconGroup(pe, 1, testing::SoftIcon({16}, 24, 4), 1);
  return pe;
}

// The builder is passed along so a change can ask it for offsets in the file it built.
Bytes Damaged(const std::function<void(Bytes&, const PeBuilder&)>& change) {
  const PeBuilder pe = OneGroup();
  Bytes file = pe.Build();
  change(file, pe);
  return file;
}

std::vector<DamageCase> DamageCases() {
  // The resource root directory lies at the start of the section.
  constexpr std::size_t kRoot = PeBuilder::kSection;
  return {
      {"cut inside the DOS header", [] { return Damaged([](Bytes& f, auto&) { f.resize(0x30); }); },
       "The program file is cut short (no DOS header)."},
      {"PE header past the end",
       [] { return Damaged([](Bytes& f, auto&) { Put32(f, 0x3C, 0x7FFFFFF0); }); },
       "The program file has no PE header inside it."},
      {"cut inside the section table",
       [] { return Damaged([](Bytes& f, auto&) { f.resize(PeBuilder::kSectionTable + 20); }); },
       "The program file is cut short (section table)."},
      {"cut inside the resources",
       [] { return Damaged([](Bytes& f, auto&) { f.resize(kRoot + 24); }); },
       "The program file's resource section reaches past its end."},
      {"unknown optional header",
       [] { return Damaged([](Bytes& f, auto&) { f[PeBuilder::kPeHeader + 24] = 0x07; }); },
       "The program file's optional header is neither PE32 nor PE32+."},
      {"too many sections",
       [] { return Damaged([](Bytes& f, auto&) { f[PeBuilder::kPeHeader + 7] = 0x10; }); },
       "The program file has 4097 sections, more than 256."},
      {"resources outside every section",
       [] {
         return Damaged(
             [](Bytes& f, auto&) { Put32(f, PeBuilder::kResourceDirectoryEntry, 0x9000); });
       },
       "The program file's resources lie outside every section."},
      {"root directory with more entries than fit",
       [] {
         return Damaged([](Bytes& f, auto&) {
           // Bytes 14 and 15 of a directory count its id entries. 65535 entries of 8 bytes each
           // cannot fit.
           f[kRoot + 14] = 0xFF;
           f[kRoot + 15] = 0xFF;
         });
       },
       "A resource directory in the program file runs past its resources."},
      {"a directory that loops back to the root",
       [] { return Damaged([](Bytes& f, auto&) { Put32(f, kRoot + 16 + 4, 0x80000000u); }); },
       "The program file's resource tree loops back on itself."},
      {"a subdirectory where a data entry belongs",
       [] {
         return Damaged([](Bytes& f, const PeBuilder& pe) {
           // The language directory's first entry lies 16 bytes before the
           // first data entry only when it is the last directory; find it
           // through the tree instead: root -> type -> name -> language.
           const auto get = [&](std::size_t at) {
             return uint32_t(f[at]) | f[at + 1] << 8 | f[at + 2] << 16 | uint32_t(f[at + 3]) << 24;
           };
           // Masking off the high bit of an entry's offset gives the subdirectory's place relative
           // to the root.
           const std::size_t type = get(kRoot + 20) & 0x7FFFFFFF;
           const std::size_t name = get(kRoot + type + 20) & 0x7FFFFFFF;
           // The language entry is turned into a subdirectory pointing back at the type directory,
           // which adds a fourth level.
           Put32(f, kRoot + name + 20, 0x80000000u | static_cast<uint32_t>(type));
           (void)pe;
         });
       },
       "The program file's resource tree is not three levels deep."},
      {"a data entry outside the resources",
       [] {
         return Damaged([](Bytes& f, auto&) {
           const auto get = [&](std::size_t at) {
             return uint32_t(f[at]) | f[at + 1] << 8 | f[at + 2] << 16 | uint32_t(f[at + 3]) << 24;
           };
           const std::size_t type = get(kRoot + 20) & 0x7FFFFFFF;
           const std::size_t name = get(kRoot + type + 20) & 0x7FFFFFFF;
           // Without the high bit this is a data entry offset, far beyond the resources.
           Put32(f, kRoot + name + 20, 0x7FFFFF00);
         });
       },
       "A resource entry in the program file lies outside its resources."},
      {"an image whose size runs past the file",
       [] {
         return Damaged([](Bytes& f, const PeBuilder& pe) {
           // The second word of a data entry is its size. 0x7FFFFFFF comes back as 2147483647 in
           // the message.
           Put32(f, pe.DataEntryOffset(0) + 4, 0x7FFFFFFF);
         });
       },
       "A resource's 2147483647 bytes lie outside the program file's sections or past its end."},
      {"an image placed before its section",
       [] {
         return Damaged(
             [](Bytes& f, const PeBuilder& pe) { Put32(f, pe.DataEntryOffset(0), 0x10); });
       },
       "A resource's 872 bytes lie outside the program file's sections or past its end."},
      {"a group naming an image that is missing",
       [] {
         PeBuilder pe;
         AddIconGroup(pe, 5, testing::SoftIcon({16}, 24, 4), 1);
         Bytes file = pe.Build();
         // Image 1 renamed 9: the group still names 1.
         const std::size_t type =
             file[PeBuilder::kSection + 20] | (file[PeBuilder::kSection + 21] << 8);
         Put32(file, PeBuilder::kSection + type + 16, 9);
         return file;
       },
       "Icon group 5 in the program file names image 1, which is missing."},
      {"a group cut short",
       [] {
         // The group header says 3 entries, which would need 6 + 14 * 3 = 48 bytes, but there are
         // only 7.
         return PeBuilder().Add(14, 2, 0x409, Bytes{0, 0, 1, 0, 3, 0, 0}).Build();
       },
       "Icon group 2 in the program file is cut short."},
  };
}

class PeDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(PeDamage, IsNamedAndYieldsNothing) {
  PeResourceError error;
  // Every case must yield no groups at all, along with exactly its own message.
  EXPECT_TRUE(Groups(GetParam().file(), error).empty());
  EXPECT_EQ(error.text, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Programs, PeDamage, ::testing::ValuesIn(DamageCases()));

TEST(PeIconGroups, GroupsNamingOneImageOverAndOverAreBounded) {
  // Two groups of 65535 entries, each naming one 872-byte image: 2 MB of
  // program asking for 114 MB of icons.
  const Bytes icon = testing::SoftIcon({16}, 24, 5);
  PeBuilder pe;
  AddIconGroup(pe, 1, icon, 1);
  // The header sets type 1 and a count of 0xFFFF. Byte 12 of each 14-byte entry is the image id,
  // here always 1.
  Bytes group(6 + 14 * 65535, 0);
  group[2] = 1;
  group[4] = group[5] = 0xFF;
  for (std::size_t i = 0; i < 65535; ++i) group[6 + 14 * i + 12] = 1;
  // The groups get ids 2 and 3. Each asks for 65535 * 872 = 57,146,520 bytes, under 64 MiB
  // (67,108,864) alone. Together they pass it, so the cap is on the sum.
  for (uint32_t g = 2; g < 4; ++g) pe.Add(14, g, 0x409, group);
  PeResourceError error;
  EXPECT_TRUE(Groups(pe.Build(), error).empty());
  EXPECT_EQ(error.text, "The program file's icon groups add up to more than 64 MiB.");
}

}  // namespace
}  // namespace zelmor
