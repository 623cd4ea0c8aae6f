// SPDX-License-Identifier: GPL-3.0-or-later
// Documents read from files, apart from the rest so that the drawing helper,
// which is handed its document, links no file access.
#include <memory>

#include "decode/vector_markup.h"
#include "decode/vector_picture.h"
#include "platform/files.h"

namespace zelmor {

std::optional<std::vector<uint8_t>> VectorMarkupOfFile(const std::string& path,
                                                       VectorRefusal* refusal) {
  if (refusal != nullptr) {
    *refusal = VectorRefusal::kUnreadable;
  }
  const std::unique_ptr<InputFile> file = InputFile::Open(path);
  if (!file) {
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  try {
    const uint64_t length = file->Length();
    if (length > kMaxVectorDocumentBytes) {
      return std::nullopt;
    }
    bytes.resize(static_cast<std::size_t>(length));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const std::size_t read = file->Read(bytes.data() + done, bytes.size() - done);
      if (read == 0) {
        return std::nullopt;  // shrank while being read
      }
      done += read;
    }
  } catch (const FileError&) {
    return std::nullopt;
  }
  return VectorMarkup(bytes.data(), bytes.size(), refusal);
}

std::optional<VectorPicture> VectorPicture::Load(const std::string& path,
                                                 VectorRefusal* refusal) {
  const std::optional<std::vector<uint8_t>> markup = VectorMarkupOfFile(path, refusal);
  return markup ? FromMarkup(*markup) : std::nullopt;
}

}  // namespace zelmor
