// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "decode/vector_picture.h"
#include "image/bitmap.h"

namespace zelmor {

// What passes between a program and the helper that parses and draws an SVG
// document in a process of its own (isolated_vector_picture.h). Each message
// is a frame: its length in 8 bytes, then its payload. The program sends the
// document's markup and the helper answers with its size; then, as often as
// the program likes, it sends canvases and the helper answers with their
// pixels. Both sides are this build, so numbers are in the machine's own
// order and doubles travel bit for bit.

inline constexpr std::size_t kFrameHeaderBytes = 8;
std::vector<uint8_t> FrameHeader(uint64_t payloadBytes);
uint64_t FramePayloadBytes(std::span<const uint8_t, kFrameHeaderBytes> header);

// The helper's answer to a document.
struct MeasuredDocument {
  bool loaded = false;  // parsed and sized; nothing follows when not
  double width = 0;
  double height = 0;
};
inline constexpr std::size_t kMeasuredBytes = 17;
std::vector<uint8_t> WriteMeasured(const MeasuredDocument& measured);
std::optional<MeasuredDocument> ReadMeasured(std::span<const uint8_t> payload);

std::vector<uint8_t> WriteCanvases(std::span<const VectorCanvas> canvases);
// Nothing unless the payload is exactly a list of canvases.
std::optional<std::vector<VectorCanvas>> ReadCanvases(std::span<const uint8_t> payload);

// The answer's bytes for one canvas: a marker, then its rows when drawn.
void AppendDrawnCanvas(const std::optional<Bitmap>& canvas, std::vector<uint8_t>& reply);
// Closes an answer, so that one cut short is told from a whole one.
void AppendReplyEnd(std::vector<uint8_t>& reply);

// The most bytes an answer to `canvases` can take.
uint64_t MaxReplyBytes(std::span<const VectorCanvas> canvases);

// Each canvas as the answer gives it; nothing unless the payload is exactly a
// whole answer to `canvases`. Throws std::bad_alloc when memory runs out.
std::optional<std::vector<std::optional<Bitmap>>> ReadDrawReply(
    std::span<const uint8_t> payload, std::span<const VectorCanvas> canvases);

}  // namespace zelmor
