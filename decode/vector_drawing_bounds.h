// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>

namespace zelmor {

// The bounds of drawing one SVG document, all its canvases together. The
// helper program holds itself to the processor time and address space; the
// program waiting for it kills it once the wall-clock time has passed. That
// one only catches a helper that waits instead of working, so it leaves room
// for a busy machine, where 5 s of processor time can take far longer.
inline constexpr std::chrono::seconds kDrawingProcessorTime{5};
inline constexpr uint64_t kDrawingAddressSpace = uint64_t{512} << 20;
inline constexpr std::chrono::seconds kDrawingWallTime{30};

// The helper's file name (platform/child_process.h says where it is looked for).
inline constexpr const char* kDrawingHelperName = "zelmor-svg-draw";

}  // namespace zelmor
