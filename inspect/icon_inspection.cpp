// SPDX-License-Identifier: GPL-3.0-or-later
#include "inspect/icon_inspection.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "bytes/little_endian.h"
#include "inspect/byte_ranges.h"
#include "inspect/mask_colours.h"
#include "overlay/decode_icon_entry.h"

namespace zelmor {
namespace {

// NSIS refuses icons past 1 MiB.
constexpr uint64_t kLargestIconBytes = uint64_t{1} << 20;
// The side a directory byte of 0 stands for, and the side the PNG and no-256 checks use.
constexpr int32_t kLargeSide = 256;

std::string Size(int32_t width, int32_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// The prefix of every per-entry message, e.g. "entry 4".
std::string EntryName(uint32_t index) {
  return "entry " + std::to_string(index);
}

// The colour count an ICONDIRENTRY should hold for a picture of `bits` bits:
// the palette's length 2^bits below 8 bits. A 256-colour palette does not fit
// the byte and is written as 0, as is every depth without a palette; so at 8
// bits and above only 0 agrees.
uint32_t ExpectedColorCount(uint16_t bits) {
  // Example: 1 bit gives 2, 4 bits give 16; 8, 24 and 32 bits give 0.
  return bits < 8 ? uint32_t{1} << bits : 0;
}

// Side stored in a directory byte, where 0 stands for 256.
int32_t DirectorySide(uint8_t stored) {
  return stored == 0 ? kLargeSide : stored;
}

// What one block decodes to; blocks named by several entries are decoded once.
struct DecodedBlock {
  // When false, width and height are left at 0 and are not used.
  bool decoded = false;
  int32_t width = 0;
  int32_t height = 0;
};

// Inspects one file's bytes in a single Run, which moves its result out, so each Inspector serves
// one call.
class Inspector {
 public:
  // Keeps only a view, so the caller's bytes must outlive the Inspector. The size is recorded even
  // for a file too short to be an icon.
  explicit Inspector(std::span<const uint8_t> bytes) : bytes_(bytes) {
    result_.bytes = bytes.size();
  }

  IconInspection Run() {
    // Type and count are read only when the header is there, so the fault message can quote them;
    // otherwise both stay empty.
    if (bytes_.size() >= kIcoHeaderBytes) {
      result_.type = ReadU16(bytes_.data() + 2);
      result_.count = ReadU16(bytes_.data() + 4);
    }
    const IcoFault fault = CheckIcoDirectory(bytes_, IcoDirectoryKinds::kIconOrCursor);
    // An absent type is not equal to the cursor type, so a header-less file is treated as an icon.
    cursor_ = result_.type == kIcoCursorType;
    if (fault != IcoFault::kNone) {
      Add(FindingLevel::kError, "not-an-icon", std::nullopt, NotIconReason(fault));
    }
    // A set type means the header is present, so offset 0 can be read. This warning and the size
    // warning are given even for files that fail as icons.
    if (result_.type && ReadU16(bytes_.data()) != 0) {
      Add(FindingLevel::kWarning, "reserved-not-zero", std::nullopt,
          "idReserved is " + std::to_string(ReadU16(bytes_.data())) + ", not 0");
    }
    if (bytes_.size() > kLargestIconBytes) {
      Add(FindingLevel::kWarning, "over-1mib", std::nullopt,
          "the file is " + std::to_string(bytes_.size()) +
              " bytes, more than 1 MiB (1048576), which NSIS refuses");
    }
    // After a directory fault only the findings so far are returned; no entry is read.
    if (fault != IcoFault::kNone) {
      return std::move(result_);
    }
    // No fault rules out kTooSmall, so the header was read and the count is set.
    const uint16_t count = *result_.count;
    // Per-entry buckets let overlap and duplicate findings, found after all entries, sit with
    // their entry. The order is header findings, then each entry's in index order, then whole-file
    // findings.
    per_entry_.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      InspectEntry(i);
    }
    CheckOverlapsAndDuplicates();
    for (std::vector<Finding>& findings : per_entry_) {
      std::move(findings.begin(), findings.end(), std::back_inserter(result_.findings));
    }
    CheckWhole();
    return std::move(result_);
  }

 private:
  // The default case is the remaining fault, a directory that runs past the end of the file.
  std::string NotIconReason(IcoFault fault) const {
    switch (fault) {
      case IcoFault::kTooSmall:
        return "the file is " + std::to_string(bytes_.size()) +
               " bytes, shorter than the 6-byte header";
      case IcoFault::kNotIcon:
        return "idType is " + std::to_string(*result_.type) + ", neither 1 (icon) nor 2 (cursor)";
      case IcoFault::kNoEntries:
        return "the directory holds no entries";
      default:
        return "the directory of " + std::to_string(*result_.count) +
               " entries runs past the end of the file";
    }
  }

  void Add(FindingLevel level, const char* code, std::optional<uint32_t> entry,
           const std::string& text) {
    result_.findings.push_back({level, code, entry, text});
  }

  void AddFor(uint32_t index, FindingLevel level, const char* code, const std::string& text) {
    per_entry_[index].push_back({level, code, index, EntryName(index) + ": " + text});
  }

  // Blocks are keyed by offset and length, so entries naming the same block decode once. The
  // returned reference stays valid because std::map inserts never move elements.
  const DecodedBlock& Decode(std::span<const uint8_t> block, const IcoDirEntry& dir) {
    const auto key = std::pair(dir.imageOffset, dir.bytesInRes);
    const auto known = decoded_.find(key);
    if (known != decoded_.end()) {
      return known->second;
    }
    DecodedBlock result;
    // The picture dies here: only its size is kept.
    result.decoded = DecodeIconEntry(block.data(), static_cast<uint32_t>(block.size()),
                                     result.width, result.height)
                         .has_value();
    return decoded_.emplace(key, result).first->second;
  }

  void InspectEntry(uint32_t index) {
    InspectedEntry entry;
    entry.index = index;
    entry.directory = ReadIcoDirEntry(bytes_, index);
    entry.hotspot = ReadCursorHotspot(bytes_, index);
    const IcoDirEntry& dir = entry.directory;
    if (dir.reserved != 0) {
      AddFor(index, FindingLevel::kWarning, "reserved-not-zero",
             "bReserved is " + std::to_string(dir.reserved) + ", not 0");
    }
    if (!cursor_ && dir.planes != 1) {
      AddFor(index, FindingLevel::kWarning, "planes-not-one",
             "wPlanes is " + std::to_string(dir.planes) + ", not 1");
    }
    // Widened so an offset near 4 GiB plus its size cannot wrap. Example: offset 0xFFFFFFF0 and
    // size 0x20 end at 0x100000010.
    const uint64_t end = uint64_t{dir.imageOffset} + dir.bytesInRes;
    // The part of the block inside the file says whether it is meant as a PNG.
    const uint64_t present = dir.imageOffset < bytes_.size()
                                 ? std::min<uint64_t>(end, bytes_.size()) - dir.imageOffset
                                 : 0;
    // With nothing present it still passes a valid pointer, together with length 0.
    const uint8_t* start = present > 0 ? bytes_.data() + dir.imageOffset : bytes_.data();
    const IconEntryForm form = DescribeIconEntry(start, static_cast<uint32_t>(present));
    entry.png = form.png;
    // The range is recorded even for a block outside the file, so overlaps count it, and FindGaps
    // clamps it to the file.
    ranges_.push_back({dir.imageOffset, end, index});

    const std::optional<std::span<const uint8_t>> block = IconEntryBytes(bytes_, dir);
    // The entry is still added, so entries keeps one item per directory index; DrawContactSheet
    // pairs cells with entries by position.
    if (!block) {
      AddFor(index, FindingLevel::kError, "entry-outside-file",
             std::to_string(dir.bytesInRes) + " bytes at offset " +
                 std::to_string(dir.imageOffset) + " end at " + std::to_string(end) +
                 ", past the file's " + std::to_string(bytes_.size()) + " bytes");
      result_.entries.push_back(entry);
      return;
    }
    // The size comes from decoding; the bits come from the block's own header, read by
    // DescribeIconEntry.
    const DecodedBlock& picture = Decode(*block, dir);
    if (!picture.decoded) {
      AddFor(index, FindingLevel::kError, "entry-undecodable",
             form.png ? "the PNG stream does not decode"
                      : "the block is neither a PNG nor a bitmap that decodes");
      result_.entries.push_back(entry);
      return;
    }
    entry.width = picture.width;
    entry.height = picture.height;
    entry.bits = form.bits;
    result_.entries.push_back(entry);
    // Passes the stored copy; nothing is pushed during CheckPicture, so the reference stays valid.
    CheckPicture(result_.entries.back(), form);
    if (!form.png) {
      // Mask checks apply only to bitmap blocks; a PNG has no AND mask.
      CheckMaskColours(index, *block);
    }
  }

  // What Windows draws differs from the picture: masked pixels below 32 bits
  // are XORed onto the background, and a 32-bit block without alpha falls
  // back to its mask.
  void CheckMaskColours(uint32_t index, std::span<const uint8_t> block) {
    // Entries naming one block share one reading of it.
    const auto key = std::pair(static_cast<const void*>(block.data()), block.size());
    // Keyed by the block's address and length in the file's bytes, so it matches what Decode's
    // offset-and-size key groups.
    auto known = mask_colours_.find(key);
    if (known == mask_colours_.end()) {
      known = mask_colours_
                  .emplace(key, ReadMaskColours(block.data(), static_cast<uint32_t>(block.size())))
                  .first;
    }
    const std::optional<MaskColours>& facts = known->second;
    // A block whose mask facts cannot be read gets neither warning.
    if (!facts) {
      return;
    }
    if (facts->maskedNotBlack > 0) {
      AddFor(index, FindingLevel::kWarning, "mask-colour-not-black",
             std::to_string(facts->maskedNotBlack) + " masked pixel(s) of the " +
                 std::to_string(facts->bits) + "-bit image are not black, the first at " +
                 std::to_string(facts->firstX) + "," + std::to_string(facts->firstY) + " (" +
                 std::to_string(facts->firstRgb[0]) + "," + std::to_string(facts->firstRgb[1]) +
                 "," + std::to_string(facts->firstRgb[2]) +
                 "); Windows shows them as an inverted fringe");
    }
    if (facts->alphaAllZero) {
      AddFor(index, FindingLevel::kWarning, "alpha-all-zero",
             "every alpha byte of the 32-bit image is 0, so consumers fall back to the AND mask");
    }
  }

  void CheckPicture(const InspectedEntry& entry, const IconEntryForm& form) {
    const uint32_t index = entry.index;
    const IcoDirEntry& dir = entry.directory;
    const int32_t width = *entry.width;
    const int32_t height = *entry.height;
    // A directory byte of 0 matches 256. Example: a directory saying 48 with a 32x32 image reports
    // "the directory says 48x48, the image is 32x32".
    if (DirectorySide(dir.width) != width || DirectorySide(dir.height) != height) {
      AddFor(index, FindingLevel::kError, "size-mismatch",
             "the directory says " + Size(DirectorySide(dir.width), DirectorySide(dir.height)) +
                 ", the image is " + Size(width, height));
    }
    // A PNG stream without IHDR has no bits, so the message says so instead.
    if (form.png && !form.rgba8) {
      AddFor(index, FindingLevel::kError, "png-not-rgba",
             form.bits ? "the PNG stream is " + std::to_string(*form.bits) +
                             "-bit, not 8-bit RGBA (colour type 6)"
                       : std::string("the PNG stream does not start with its header (IHDR)"));
    }
    if (entry.bits) {
      const uint16_t bits = *entry.bits;
      std::string wrong;
      // A cursor's wBitCount holds the hotspot, so it is skipped; for icons 0 is accepted.
      // bColorCount is checked for both.
      if (!cursor_ && dir.bitCount != 0 && dir.bitCount != bits) {
        wrong = "wBitCount is " + std::to_string(dir.bitCount);
      }
      // Example: an 8-bit image with bColorCount 16 reports "bColorCount is 16 (should be 0)".
      if (dir.colorCount != ExpectedColorCount(bits)) {
        wrong += (wrong.empty() ? "" : ", ") + std::string("bColorCount is ") +
                 std::to_string(dir.colorCount) + " (should be " +
                 std::to_string(ExpectedColorCount(bits)) + ")";
      }
      if (!wrong.empty()) {
        AddFor(index, FindingLevel::kWarning, "bits-mismatch",
               wrong + " for a " + std::to_string(bits) + "-bit image");
      }
    }
    if (width != height) {
      AddFor(index, FindingLevel::kWarning, "not-square", "the image is " + Size(width, height));
    }
    // One short side is enough: a 256x128 PNG is warned about.
    if (form.png && (width < kLargeSide || height < kLargeSide)) {
      AddFor(index, FindingLevel::kWarning, "png-small-entry",
             "a " + Size(width, height) +
                 " PNG entry; Windows XP and .NET's Icon read only bitmaps below 256x256");
    }
  }

  void CheckOverlapsAndDuplicates() {
    // Entry ranges only; the header range is not in ranges_, so a block overlapping the directory
    // is not reported here.
    for (const Overlap& overlap : FindOverlaps(ranges_)) {
      AddFor(overlap.later, FindingLevel::kError, "entries-overlap",
             "shares bytes with " + EntryName(overlap.earlier));
    }
    // Keyed by width, height and bits, and the first entry seen keeps the key; each later match
    // names it. Entries without a picture or bits are skipped.
    std::map<std::tuple<int32_t, int32_t, uint16_t>, uint32_t> seen;
    for (const InspectedEntry& entry : result_.entries) {
      if (!entry.width || !entry.bits) {
        continue;
      }
      const auto [first, inserted] =
          seen.emplace(std::tuple(*entry.width, *entry.height, *entry.bits), entry.index);
      if (!inserted) {
        AddFor(entry.index, FindingLevel::kWarning, "duplicate-entry",
               "same size and depth (" + Size(*entry.width, *entry.height) + ", " +
                   std::to_string(*entry.bits) + " bits) as " + EntryName(first->second));
      }
    }
  }

  void CheckWhole() {
    const std::vector<InspectedEntry>& entries = result_.entries;
    // An entry without a picture holds an empty optional, which never equals 256. Cursors are
    // exempt from this warning.
    const bool has256 = std::any_of(entries.begin(), entries.end(), [](const InspectedEntry& e) {
      return e.width == kLargeSide && e.height == kLargeSide;
    });
    if (!has256 && !cursor_) {
      Add(FindingLevel::kWarning, "no-256", std::nullopt,
          "no 256x256 entry, which electron-builder requires");
    }
    // Called only for decoded entries, whose width and height are set together.
    const auto area = [](const InspectedEntry& e) {
      return uint64_t(static_cast<uint32_t>(*e.width)) * static_cast<uint32_t>(*e.height);
    };
    // Runs only when the first entry decoded. It finds the largest entry strictly larger in area
    // than the first, the earliest on ties. Example: 16x16, 256x256, 48x48 names entry 1. The
    // finding names entry 0 but comes after all per-entry findings.
    if (!entries.empty() && entries.front().width) {
      const InspectedEntry* largest = nullptr;
      for (const InspectedEntry& e : entries) {
        if (e.width && area(e) > area(entries.front()) && (!largest || area(e) > area(*largest))) {
          largest = &e;
        }
      }
      if (largest != nullptr) {
        Add(FindingLevel::kWarning, "ascending-order", 0,
            EntryName(0) + ": the first entry (" +
                Size(*entries.front().width, *entries.front().height) + ") is smaller than " +
                EntryName(largest->index) + " (" + Size(*largest->width, *largest->height) +
                "); browsers show the first");
      }
    }
    // The header and directory join the ranges only for gaps, as an ownerless range of the header
    // plus `count` directory entries.
    std::vector<ByteRange> covered = ranges_;
    covered.push_back({0, kIcoHeaderBytes + kIcoDirEntryBytes * *result_.count, std::nullopt});
    const std::vector<ByteRange> gaps = FindGaps(std::move(covered), bytes_.size());
    if (!gaps.empty()) {
      // Example: gaps [54,60) and [900,1000) report 106 bytes in 2 runs, the first 6 at offset 54.
      uint64_t total = 0;
      for (const ByteRange& gap : gaps) {
        total += gap.end - gap.begin;
      }
      Add(FindingLevel::kWarning, "unused-bytes", std::nullopt,
          std::to_string(total) + " bytes in " + std::to_string(gaps.size()) +
              " run(s) that no directory or entry covers, the first " +
              std::to_string(gaps.front().end - gaps.front().begin) + " at offset " +
              std::to_string(gaps.front().begin));
    }
  }

  std::span<const uint8_t> bytes_;
  IconInspection result_;
  bool cursor_ = false;  // idType 2: planes and bit count hold the hotspot
  std::vector<std::vector<Finding>> per_entry_;
  std::vector<ByteRange> ranges_;
  // Results of Decode, keyed by imageOffset and bytesInRes.
  std::map<std::pair<uint32_t, uint32_t>, DecodedBlock> decoded_;
  std::map<std::pair<const void*, std::size_t>, std::optional<MaskColours>> mask_colours_;
};

}  // namespace

// Warnings alone do not count; only an error-level finding does.
bool IconInspection::HasError() const {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& f) { return f.level == FindingLevel::kError; });
}

// A fresh Inspector each call, so no state carries over between files.
IconInspection InspectIcon(std::span<const uint8_t> bytes) {
  return Inspector(bytes).Run();
}

}  // namespace zelmor
