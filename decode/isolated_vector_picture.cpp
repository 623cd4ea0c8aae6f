// SPDX-License-Identifier: GPL-3.0-or-later
// The asking side of the helper process; decode/svg_draw_main.cpp answers.
#include "decode/isolated_vector_picture.h"

#include <utility>

#include "decode/vector_draw_messages.h"
#include "decode/vector_drawing_bounds.h"
#include "decode/vector_markup.h"
#include "platform/child_process.h"

namespace zelmor {
namespace {

// Each exchange takes one deadline, shared by its send and its receive, so the whole round trip is
// bounded by kDrawingWallTime.
ChildProgram::Deadline WallDeadline() {
  return std::chrono::steady_clock::now() + kDrawingWallTime;
}

bool SendFrame(ChildProgram& helper, std::span<const uint8_t> payload,
               ChildProgram::Deadline deadline) {
  // A frame is a header carrying the payload's length, followed by the payload; if the header
  // fails, the payload is not sent.
  return helper.Send(FrameHeader(payload.size()), deadline) && helper.Send(payload, deadline);
}

// The payload of the helper's next frame, if it sends one of at most
// `maxBytes`.
std::optional<std::vector<uint8_t>> ReceiveFrame(ChildProgram& helper, uint64_t maxBytes,
                                                 ChildProgram::Deadline deadline) {
  uint8_t header[kFrameHeaderBytes];
  if (!helper.Receive(header, deadline)) {
    return std::nullopt;
  }
  const uint64_t bytes = FramePayloadBytes(header);
  // The size is checked before allocating, so the helper can never make this side hold more than
  // `maxBytes`.
  if (bytes > maxBytes) {
    return std::nullopt;
  }
  std::vector<uint8_t> payload(static_cast<std::size_t>(bytes));
  if (!helper.Receive(payload, deadline)) {
    return std::nullopt;
  }
  return payload;
}

}  // namespace

IsolatedVectorPicture::IsolatedVectorPicture(std::unique_ptr<ChildProgram> helper, double width,
                                             double height)
    : helper_(std::move(helper)), width_(width), height_(height) {}
IsolatedVectorPicture::IsolatedVectorPicture(IsolatedVectorPicture&&) noexcept = default;
IsolatedVectorPicture& IsolatedVectorPicture::operator=(IsolatedVectorPicture&&) noexcept = default;
IsolatedVectorPicture::~IsolatedVectorPicture() = default;

std::optional<IsolatedVectorPicture> IsolatedVectorPicture::Load(const std::string& path,
                                                                 VectorRefusal* refusal) {
  const std::optional<std::vector<uint8_t>> markup = VectorMarkupOfFile(path, refusal);
  if (!markup) {
    return std::nullopt;
  }
  // The helper is looked up once per process; an empty path or a failed start gives nothing and
  // leaves `refusal` unset.
  static const std::string program = FindHelperProgram(kDrawingHelperName);
  std::unique_ptr<ChildProgram> helper =
      program.empty() ? nullptr : ChildProgram::Start(program);
  if (!helper) {
    return std::nullopt;
  }
  const auto deadline = WallDeadline();
  std::optional<MeasuredDocument> measured;
  if (SendFrame(*helper, *markup, deadline)) {
    if (const auto payload = ReceiveFrame(*helper, kMeasuredBytes, deadline)) {
      measured = ReadMeasured(*payload);
    }
  }
  // Any failed step of the exchange (timeout, oversized or unreadable reply) is reported as too
  // complex.
  if (!measured) {
    if (refusal != nullptr) {
      *refusal = VectorRefusal::kTooComplex;
    }
    return std::nullopt;
  }
  // The helper answered but could not load the document: nothing is returned, with no refusal
  // given.
  if (!measured->loaded) {
    return std::nullopt;
  }
  // The helper stays alive inside the object, so Render draws with the same process that measured
  // the document.
  return IsolatedVectorPicture(std::move(helper), measured->width, measured->height);
}

// Any failed exchange throws DrawingTooComplex instead of returning a result; the reply's size is
// bounded by the canvases requested.
std::vector<std::optional<Bitmap>> IsolatedVectorPicture::Render(
    std::span<const VectorCanvas> canvases) const {
  const auto deadline = WallDeadline();
  if (!SendFrame(*helper_, WriteCanvases(canvases), deadline)) {
    throw DrawingTooComplex{};
  }
  const std::optional<std::vector<uint8_t>> payload =
      ReceiveFrame(*helper_, MaxReplyBytes(canvases), deadline);
  if (!payload) {
    throw DrawingTooComplex{};
  }
  std::optional<std::vector<std::optional<Bitmap>>> drawn = ReadDrawReply(*payload, canvases);
  if (!drawn) {
    throw DrawingTooComplex{};
  }
  return std::move(*drawn);
}

}  // namespace zelmor
