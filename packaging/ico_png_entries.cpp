// SPDX-License-Identifier: GPL-3.0-or-later
// A build tool: writes each PNG-stream entry of an icon as DIR/SIZE.png, so
// the installed theme icons are exactly what zelmor-cli draws from the SVG.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Assembles `count` little-endian bytes from the highest down, so bytes 0x10 0x02 give 0x0210. The
// caller must keep at+count within `bytes`.
uint32_t Little(const std::vector<unsigned char>& bytes, std::size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = (value << 8) | bytes[at + i];
  }
  return value;
}

int Fail(const std::string& text) {
  std::fprintf(stderr, "ico_png_entries: %s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    return Fail("usage: ico_png_entries ICON DIR");
  }
  // A file that will not open reads as empty and is rejected below as not an icon.
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  if (bytes.size() < 6 || Little(bytes, 2, 2) != 1) {
    return Fail(std::string(argv[1]) + ": not an icon");
  }
  static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const uint32_t count = Little(bytes, 4, 2);
  for (uint32_t index = 0; index < count; ++index) {
    // Each 16-byte entry follows the 6-byte header. Its bounds are checked before any field is
    // read.
    const std::size_t entry = 6 + 16 * std::size_t{index};
    if (entry + 16 > bytes.size()) {
      return Fail(std::string(argv[1]) + ": directory cut short");
    }
    // A width byte of 0 means 256. The file name follows the directory's width, so two entries of
    // one width write the same path and the later one replaces the earlier.
    const uint32_t size = bytes[entry] == 0 ? 256 : bytes[entry];
    const std::size_t length = Little(bytes, entry + 8, 4);
    const std::size_t offset = Little(bytes, entry + 12, 4);
    // Offset is compared first, and length against the remaining bytes, so no sum can overflow.
    // All eight signature bytes are compared.
    if (offset > bytes.size() || length > bytes.size() - offset || length < sizeof kSignature ||
        !std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin() + offset)) {
      return Fail(std::string(argv[1]) + ": entry " + std::to_string(index) +
                  " is not a PNG stream inside the file");
    }
    const std::string path = std::string(argv[2]) + "/" + std::to_string(size) + ".png";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data() + offset),
              static_cast<std::streamsize>(length));
    // A stream that failed to open also fails here, so an absent DIR is reported. Entries written
    // before a failure stay on disk.
    if (!out.flush()) {
      return Fail("cannot write " + path);
    }
  }
  return 0;
}
