// SPDX-License-Identifier: GPL-3.0-or-later
// zelmor-svg-draw: parses one SVG document and draws it on the canvases it is
// asked for (vector_draw_messages.h), in a process held to the bounds of a
// drawing (vector_drawing_bounds.h). A document librsvg would draw for
// minutes, fill gigabytes with or crash on ends here, not in the program that
// asked. Any end but a whole answer tells that program the drawing failed.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <vector>

#include "decode/vector_draw_messages.h"
#include "decode/vector_drawing_bounds.h"
#include "decode/vector_markup.h"
#include "decode/vector_picture.h"
#include "platform/child_process.h"

namespace {

using namespace zelmor;

// A canvas list is a few dozen entries of 40 bytes.
constexpr uint64_t kMaxCanvasesBytes = uint64_t{1} << 20;

enum class Frame { kRead, kEnd, kBad };

// The next frame's payload; kEnd when the input ends before a frame begins.
Frame ReadFrame(uint64_t maxBytes, std::vector<uint8_t>& payload) {
  uint8_t header[kFrameHeaderBytes];
  const std::size_t got = std::fread(header, 1, sizeof header, stdin);
  if (got == 0 && std::feof(stdin)) {
    return Frame::kEnd;
  }
  if (got != sizeof header) {
    return Frame::kBad;
  }
  const uint64_t bytes = FramePayloadBytes(header);
  if (bytes > maxBytes) {
    return Frame::kBad;
  }
  payload.resize(static_cast<std::size_t>(bytes));
  return std::fread(payload.data(), 1, payload.size(), stdin) == payload.size() ? Frame::kRead
                                                                                : Frame::kBad;
}

bool WriteFrame(const std::vector<uint8_t>& payload) {
  const std::vector<uint8_t> header = FrameHeader(payload.size());
  return std::fwrite(header.data(), 1, header.size(), stdout) == header.size() &&
         std::fwrite(payload.data(), 1, payload.size(), stdout) == payload.size() &&
         std::fflush(stdout) == 0;
}

// AddressSanitizer reserves terabytes of address space for its shadow, so a
// sanitizer build bounds only the processor time.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELMOR_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZELMOR_ADDRESS_SANITIZER 1
#endif
#ifdef ZELMOR_ADDRESS_SANITIZER
constexpr uint64_t kAddressSpace = 0;
#else
constexpr uint64_t kAddressSpace = kDrawingAddressSpace;
#endif

int Serve() {
  std::vector<uint8_t> frame;
  if (ReadFrame(kMaxVectorDocumentBytes, frame) != Frame::kRead) {
    return 4;
  }
  const std::optional<VectorPicture> picture = VectorPicture::LoadBytes(frame.data(), frame.size());
  frame = {};
  MeasuredDocument measured;
  if (picture) {
    measured = {true, picture->width(), picture->height()};
  }
  if (!WriteFrame(WriteMeasured(measured))) {
    return 5;
  }
  if (!picture) {
    return 0;
  }
  while (true) {
    const Frame read = ReadFrame(kMaxCanvasesBytes, frame);
    if (read == Frame::kEnd) {
      return 0;
    }
    const std::optional<std::vector<VectorCanvas>> canvases =
        read == Frame::kRead ? ReadCanvases(frame) : std::nullopt;
    if (!canvases) {
      return 4;
    }
    std::vector<uint8_t> reply;
    for (const VectorCanvas& canvas : *canvases) {
      AppendDrawnCanvas(
          picture->Render(canvas.width, canvas.height, canvas.x, canvas.y, canvas.w, canvas.h),
          reply);
    }
    AppendReplyEnd(reply);
    if (!WriteFrame(reply)) {
      return 5;
    }
  }
}

}  // namespace

int main() {
  // First thing, before any input: the bounds hold for all that follows.
  if (!LimitThisProcess(kDrawingProcessorTime, kAddressSpace)) {
    return 3;
  }
  int status = 6;
  try {
    status = Serve();
  } catch (const std::bad_alloc&) {
    // Past the address space: the drawing takes more memory than it may.
  }
  // librsvg and GLib have nothing to release that the end of the process
  // does not.
  std::fflush(stdout);
  std::_Exit(status);
}
