// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/vector_markup.h"

#include <string_view>
#include <utility>

#include "decode/gzip_inflate.h"
#include "decode/svg_work_limit.h"

namespace zelmor {

std::optional<std::vector<uint8_t>> VectorMarkup(const uint8_t* data, std::size_t size,
                                                 VectorRefusal* refusal) {
  // The refusal starts as unreadable and changes only when the work check finds too much, so size,
  // gzip and empty-markup failures all report kUnreadable.
  if (refusal != nullptr) {
    *refusal = VectorRefusal::kUnreadable;
  }
  if (size == 0 || size > kMaxVectorDocumentBytes) {
    return std::nullopt;
  }
  std::vector<uint8_t> markup;
  if (HasGzipSignature(data, size)) {
    // Passing the same bound caps what the gzip layer may inflate to, not just the bytes read.
    std::optional<std::vector<uint8_t>> inflated = InflateGzip(data, size, kMaxVectorDocumentBytes);
    // librsvg would inflate a second layer itself, with no bound.
    if (!inflated || HasGzipSignature(inflated->data(), inflated->size())) {
      return std::nullopt;
    }
    markup = std::move(*inflated);
  } else {
    markup.assign(data, data + size);
  }
  // A gzip stream can inflate to nothing, so emptiness is checked after inflating.
  if (markup.empty()) {
    return std::nullopt;
  }
  const SvgWorkVerdict verdict =
      CheckSvgWork({reinterpret_cast<const char*>(markup.data()), markup.size()});
  if (verdict != SvgWorkVerdict::kWithin) {
    // Any other verdict than kWithin or kTooMuch keeps kUnreadable.
    if (refusal != nullptr && verdict == SvgWorkVerdict::kTooMuch) {
      *refusal = VectorRefusal::kTooComplex;
    }
    return std::nullopt;
  }
  return markup;
}

}  // namespace zelmor
