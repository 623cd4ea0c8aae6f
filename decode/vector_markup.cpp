// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/vector_markup.h"

#include <memory>
#include <string_view>
#include <utility>

#include "decode/gzip_inflate.h"
#include "decode/svg_work_limit.h"
#include "platform/files.h"

namespace zelmor {

std::optional<std::vector<uint8_t>> VectorMarkup(const uint8_t* data, std::size_t size,
                                                 VectorRefusal* refusal) {
  if (refusal != nullptr) {
    *refusal = VectorRefusal::kUnreadable;
  }
  if (size == 0 || size > kMaxVectorDocumentBytes) {
    return std::nullopt;
  }
  std::vector<uint8_t> markup;
  if (HasGzipSignature(data, size)) {
    std::optional<std::vector<uint8_t>> inflated = InflateGzip(data, size, kMaxVectorDocumentBytes);
    // librsvg would inflate a second layer itself, with no bound.
    if (!inflated || HasGzipSignature(inflated->data(), inflated->size())) {
      return std::nullopt;
    }
    markup = std::move(*inflated);
  } else {
    markup.assign(data, data + size);
  }
  if (markup.empty()) {
    return std::nullopt;
  }
  const SvgWorkVerdict verdict =
      CheckSvgWork({reinterpret_cast<const char*>(markup.data()), markup.size()});
  if (verdict != SvgWorkVerdict::kWithin) {
    if (refusal != nullptr && verdict == SvgWorkVerdict::kTooMuch) {
      *refusal = VectorRefusal::kTooComplex;
    }
    return std::nullopt;
  }
  return markup;
}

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

}  // namespace zelmor
