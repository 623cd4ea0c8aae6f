// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

#include "image/bitmap.h"

namespace zelmor {

// The renderer has no way to stop a drawing once it has begun, and an SVG can
// make it draw one shape billions of times (<use> of groups of <use>, filters
// on many instances, long filter chains). So a document's markup is read
// coarsely before it is parsed, and the work its references can multiply into
// is bounded up front.
struct SvgWorkLimits {
  // Elements nested inside one another; each isolated group keeps a canvas of
  // its own while its children draw.
  int32_t maxDepth = 128;
  int32_t maxElements = 200000;
  // Element instances drawn, following every reference (href, url(#id)) as
  // often as it is made; a filter primitive counts kFilterPrimitiveWork, and
  // text its characters (below).
  // 200000 instances of canvas-wide shapes take some 20 s at 256 x 256.
  uint64_t maxWork = 200000;
  // Characters of text drawn for one unit of work: each is laid out and
  // shaped (a text of 3 million takes some 1.7 GiB and 15 s), so a text
  // runs into the limit at 400000 characters.
  uint64_t textCharactersPerWork = 2;
  // The most pixels a picture embedded as a data: URL may declare.
  uint64_t maxEmbeddedPixels = kMaxPicturePixels;
};

// A filter primitive reads and writes its whole region, where a shape only
// fills its outline: measured, one costs a dozen shapes or more.
inline constexpr uint64_t kFilterPrimitiveWork = 16;

// True when the document's markup parses as far as this coarse reading goes
// (tags, quoted attributes, comments, CDATA, processing instructions, a DOCTYPE)
// and stays within `limits`. False for markup it cannot follow: NUL bytes
// (UTF-16 documents), unterminated constructs, unquoted attributes, and
// parameter entities, and entities whose text holds markup or other entities.
bool SvgWorkWithinLimits(std::string_view markup, const SvgWorkLimits& limits = {});

enum class SvgWorkVerdict {
  kWithin,
  kTooMuch,     // more work, elements, depth or embedded pixels than the limits allow
  kUnreadable,  // markup this reading cannot follow
};
// The same reading, telling a document too large for the limits from one it
// cannot read.
SvgWorkVerdict CheckSvgWork(std::string_view markup, const SvgWorkLimits& limits = {});

// The work figure the limit is compared against, for measuring real
// documents; UINT64_MAX when the markup cannot be followed or passes the depth
// or element bounds.
uint64_t SvgWorkEstimate(std::string_view markup, const SvgWorkLimits& limits = {});

}  // namespace zelmor
