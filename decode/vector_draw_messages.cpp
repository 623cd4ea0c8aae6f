// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/vector_draw_messages.h"

#include <cstring>

namespace zelmor {
namespace {

// Closes every answer after its last canvas; ReadDrawReply requires these four bytes and nothing
// after them, so an answer cut off exactly between two canvases is still refused.
constexpr uint8_t kReplyEnd[4] = {'D', 'O', 'N', 'E'};
constexpr uint8_t kDrawn = 1;
constexpr uint8_t kNotDrawn = 0;

// Copies the value's bytes in the machine's own order: a uint64_t adds 8 bytes, a double its bit
// pattern, and the four-byte kReplyEnd array its four bytes.
template <typename T>
void Append(std::vector<uint8_t>& out, const T& value) {
  const std::size_t at = out.size();
  out.resize(at + sizeof value);
  std::memcpy(out.data() + at, &value, sizeof value);
}

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  // at_ never passes bytes_.size(), so the subtraction cannot wrap; on a short read nothing is
  // copied and at_ stays where it was.
  template <typename T>
  bool Take(T& value) {
    if (bytes_.size() - at_ < sizeof value) {
      return false;
    }
    std::memcpy(&value, bytes_.data() + at_, sizeof value);
    at_ += sizeof value;
    return true;
  }
  // The 64-bit count is compared before it is narrowed to size_t, so a count larger than what
  // remains is refused rather than cut down.
  std::optional<std::span<const uint8_t>> Bytes(uint64_t count) {
    if (bytes_.size() - at_ < count) {
      return std::nullopt;
    }
    const auto part = bytes_.subspan(at_, static_cast<std::size_t>(count));
    at_ += static_cast<std::size_t>(count);
    return part;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  std::span<const uint8_t> bytes_;
  std::size_t at_ = 0;
};

// Worked in 64 bits: a 256 x 256 canvas gives 4 * 65536 = 262144 bytes.
uint64_t PixelBytes(const VectorCanvas& canvas) {
  return uint64_t{4} * static_cast<uint64_t>(canvas.width) * static_cast<uint64_t>(canvas.height);
}

// Both the drawing side's sizing and ReadDrawReply's acceptance rest on this test, so a drawn
// marker is never trusted for a canvas the reply's bound leaves no room for.
bool IsDrawable(const VectorCanvas& canvas) {
  return canvas.width > 0 && canvas.height > 0 && PixelBytes(canvas) <= kMaxBitmapBytes;
}

}  // namespace

std::vector<uint8_t> FrameHeader(uint64_t payloadBytes) {
  std::vector<uint8_t> header;
  Append(header, payloadBytes);
  return header;
}

uint64_t FramePayloadBytes(std::span<const uint8_t, kFrameHeaderBytes> header) {
  uint64_t bytes = 0;
  std::memcpy(&bytes, header.data(), sizeof bytes);
  return bytes;
}

// One byte for `loaded`, then both doubles: 1 + 8 + 8 = 17 bytes, matching kMeasuredBytes.
std::vector<uint8_t> WriteMeasured(const MeasuredDocument& measured) {
  std::vector<uint8_t> out;
  out.push_back(measured.loaded ? 1 : 0);
  Append(out, measured.width);
  Append(out, measured.height);
  return out;
}

// A flag byte other than 0 or 1, or any byte after the height, makes the payload unreadable.
std::optional<MeasuredDocument> ReadMeasured(std::span<const uint8_t> payload) {
  Reader reader(payload);
  uint8_t loaded = 0;
  MeasuredDocument measured;
  if (!reader.Take(loaded) || loaded > 1 || !reader.Take(measured.width) ||
      !reader.Take(measured.height) || !reader.AtEnd()) {
    return std::nullopt;
  }
  measured.loaded = loaded == 1;
  return measured;
}

std::vector<uint8_t> WriteCanvases(std::span<const VectorCanvas> canvases) {
  std::vector<uint8_t> out;
  Append(out, static_cast<uint32_t>(canvases.size()));
  for (const VectorCanvas& canvas : canvases) {
    Append(out, canvas.width);
    Append(out, canvas.height);
    Append(out, canvas.x);
    Append(out, canvas.y);
    Append(out, canvas.w);
    Append(out, canvas.h);
  }
  return out;
}

// Canvases are appended only as their bytes are read, so a huge count in a short payload fails on
// running out of bytes instead of reserving memory for it.
std::optional<std::vector<VectorCanvas>> ReadCanvases(std::span<const uint8_t> payload) {
  Reader reader(payload);
  uint32_t count = 0;
  if (!reader.Take(count)) {
    return std::nullopt;
  }
  std::vector<VectorCanvas> canvases;
  for (uint32_t i = 0; i < count; ++i) {
    VectorCanvas canvas;
    if (!reader.Take(canvas.width) || !reader.Take(canvas.height) || !reader.Take(canvas.x) ||
        !reader.Take(canvas.y) || !reader.Take(canvas.w) || !reader.Take(canvas.h)) {
      return std::nullopt;
    }
    canvases.push_back(canvas);
  }
  if (!reader.AtEnd()) {
    return std::nullopt;
  }
  return canvases;
}

// Rows are copied one at a time and packed with no padding, so the answer holds exactly 4 * width
// bytes per row whatever the bitmap's own row layout.
void AppendDrawnCanvas(const std::optional<Bitmap>& canvas, std::vector<uint8_t>& reply) {
  if (!canvas) {
    reply.push_back(kNotDrawn);
    return;
  }
  reply.push_back(kDrawn);
  const std::size_t rowBytes = std::size_t{4} * static_cast<std::size_t>(canvas->width());
  for (int32_t y = 0; y < canvas->height(); ++y) {
    reply.insert(reply.end(), canvas->row(y), canvas->row(y) + rowBytes);
  }
}

void AppendReplyEnd(std::vector<uint8_t>& reply) {
  Append(reply, kReplyEnd);
}

// The end marker plus one marker byte per canvas plus the pixels of those IsDrawable accepts:
// canvases of 10 x 10 and 0 x 5 give 4 + (1 + 400) + 1 = 406.
uint64_t MaxReplyBytes(std::span<const VectorCanvas> canvases) {
  uint64_t total = sizeof kReplyEnd;
  for (const VectorCanvas& canvas : canvases) {
    total += 1 + (IsDrawable(canvas) ? PixelBytes(canvas) : 0);
  }
  return total;
}

std::optional<std::vector<std::optional<Bitmap>>> ReadDrawReply(
    std::span<const uint8_t> bytes, std::span<const VectorCanvas> canvases) {
  Reader reader(bytes);
  std::vector<std::optional<Bitmap>> drawn;
  drawn.reserve(canvases.size());
  for (const VectorCanvas& canvas : canvases) {
    uint8_t marker = 0;
    if (!reader.Take(marker) || (marker != kDrawn && marker != kNotDrawn) ||
        (marker == kDrawn && !IsDrawable(canvas))) {
      return std::nullopt;
    }
    if (marker == kNotDrawn) {
      drawn.emplace_back();
      continue;
    }
    const auto pixels = reader.Bytes(PixelBytes(canvas));
    if (!pixels) {
      return std::nullopt;
    }
    // Allocated only after the pixel bytes are known to be present; memory running out here throws
    // std::bad_alloc to the caller.
    Bitmap bitmap(canvas.width, canvas.height);
    const std::size_t rowBytes = std::size_t{4} * static_cast<std::size_t>(canvas.width);
    for (int32_t y = 0; y < canvas.height; ++y) {
      std::memcpy(bitmap.row(y), pixels->data() + rowBytes * static_cast<std::size_t>(y),
                  rowBytes);
    }
    drawn.push_back(std::move(bitmap));
  }
  // All canvases must be followed by the end marker and then nothing; trailing bytes or a
  // different tag refuse the whole answer.
  uint8_t end[4];
  if (!reader.Take(end) || std::memcmp(end, kReplyEnd, 4) != 0 || !reader.AtEnd()) {
    return std::nullopt;
  }
  return drawn;
}

}  // namespace zelmor
