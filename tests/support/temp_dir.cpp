// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace zelmor::testing {

// Tries up to 100 random names under the system temporary folder; create_directory returns false
// when the name already exists, so a collision simply leads to another try, and after 100 failures
// the constructor throws.
TempDir::TempDir() {
  std::random_device device;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("zelmor-test-" + std::to_string(device()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

// The error_code overload keeps the destructor from throwing; a failed removal is ignored.
TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(const std::string& name) const {
  // The name is read as UTF-8, and the result is copied character by character into a std::string,
  // whichever string type u8string returns.
  const auto u8 = (path_ / std::filesystem::u8path(name)).u8string();
  return std::string(u8.begin(), u8.end());
}

std::vector<std::string> TempDir::List() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    const auto u8 = entry.path().filename().u8string();
    names.emplace_back(u8.begin(), u8.end());
  }
  // directory_iterator yields entries in no set order, so sorting makes the list comparable; only
  // direct entries are listed, not nested ones.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path);
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A stream that failed to open ignores the write and stays failed, so this one check covers both
  // a failed open and a failed write.
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
}

}  // namespace zelmor::testing
