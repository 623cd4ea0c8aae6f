// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoding/adaptive_palette.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>

#include "encoding/palette_search.h"

namespace zelmor {
namespace {

constexpr uint8_t kOpaqueAlpha = 128;
constexpr int kMeansPasses = 6;

struct ColourCount {
  uint32_t rgb;  // 0xRRGGBB
  uint32_t count;
};

int Red(uint32_t rgb) {
  return static_cast<int>(rgb >> 16);
}
int Green(uint32_t rgb) {
  return static_cast<int>((rgb >> 8) & 0xFF);
}
int Blue(uint32_t rgb) {
  return static_cast<int>(rgb & 0xFF);
}

// Sorts 24-bit colours by three stable passes of one byte each, several times
// faster than a comparison sort on the tens of thousands of pixels of an
// entry.
void SortColours(std::vector<uint32_t>& colours) {
  std::vector<uint32_t> other(colours.size());
  for (int shift = 0; shift < 24; shift += 8) {
    std::array<size_t, 257> starts{};
    for (const uint32_t c : colours) ++starts[((c >> shift) & 0xFF) + 1];
    for (size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
    for (const uint32_t c : colours) other[starts[(c >> shift) & 0xFF]++] = c;
    colours.swap(other);
  }
}

// The distinct colours of the opaque pixels in order, with their counts.
std::vector<ColourCount> CountColours(const uint8_t* pixels, int32_t size, int32_t stride,
                                      bool& anyMasked) {
  std::vector<uint32_t> colours;
  colours.reserve(static_cast<size_t>(size) * static_cast<size_t>(size));
  anyMasked = false;
  for (int32_t y = 0; y < size; ++y) {
    const uint8_t* p = pixels + static_cast<ptrdiff_t>(y) * stride;
    for (int32_t x = 0; x < size; ++x, p += 4) {
      if (p[3] < kOpaqueAlpha) {
        anyMasked = true;
      } else {
        colours.push_back(static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 |
                          p[0]);
      }
    }
  }
  SortColours(colours);
  std::vector<ColourCount> counts;
  for (const uint32_t c : colours) {
    if (counts.empty() || counts.back().rgb != c) {
      counts.push_back(ColourCount{c, 1});
    } else {
      ++counts.back().count;
    }
  }
  return counts;
}

// Wu's quantizer over a 32-level histogram: cumulative moments let any box's
// weight, colour sums and squared sums be read in eight lookups, and each box
// is cut where the two halves' summed squared means gain most.
constexpr int kSide = 33;  // 32 levels per channel and a zero border

struct Sums {
  int64_t w = 0, r = 0, g = 0, b = 0, m2 = 0;

  Sums& operator+=(const Sums& o) {
    w += o.w, r += o.r, g += o.g, b += o.b, m2 += o.m2;
    return *this;
  }
  Sums operator-(const Sums& o) const {
    return Sums{w - o.w, r - o.r, g - o.g, b - o.b, m2 - o.m2};
  }
  Sums operator+(const Sums& o) const {
    return Sums{w + o.w, r + o.r, g + o.g, b + o.b, m2 + o.m2};
  }
  // The cut score of a box: its colour sums' squared length over its weight.
  // Doubles, since the squares outgrow 64 bits for large pictures; the build
  // fuses no multiply-adds, so each machine rounds alike.
  double Score() const {
    const double dr = static_cast<double>(r);
    const double dg = static_cast<double>(g);
    const double db = static_cast<double>(b);
    return (dr * dr + dg * dg + db * db) / static_cast<double>(w);
  }
};

struct Box {
  int lo[3];  // exclusive
  int hi[3];  // inclusive
};

class Moments {
 public:
  explicit Moments(const std::vector<ColourCount>& colours)
      : cells_(static_cast<size_t>(kSide) * kSide * kSide) {
    for (const ColourCount& c : colours) {
      const int r = Red(c.rgb), g = Green(c.rgb), b = Blue(c.rgb);
      Sums& s = cells_[Index((r >> 3) + 1, (g >> 3) + 1, (b >> 3) + 1)];
      const int64_t n = c.count;
      s += Sums{n, n * r, n * g, n * b, n * (r * r + g * g + b * b)};
    }
    for (int r = 1; r < kSide; ++r) {
      for (int g = 1; g < kSide; ++g) {
        for (int b = 1; b < kSide; ++b) {
          // Inclusion-exclusion of the three lower neighbours makes the cube
          // cumulative in one pass.
          cells_[Index(r, g, b)] += At(r - 1, g, b) + At(r, g - 1, b) + At(r, g, b - 1) -
                                    At(r - 1, g - 1, b) - At(r - 1, g, b - 1) -
                                    At(r, g - 1, b - 1) + At(r - 1, g - 1, b - 1);
        }
      }
    }
  }

  Sums Volume(const Box& x) const {
    return At(x.hi[0], x.hi[1], x.hi[2]) - At(x.hi[0], x.hi[1], x.lo[2]) -
           At(x.hi[0], x.lo[1], x.hi[2]) + At(x.hi[0], x.lo[1], x.lo[2]) -
           At(x.lo[0], x.hi[1], x.hi[2]) + At(x.lo[0], x.hi[1], x.lo[2]) +
           At(x.lo[0], x.lo[1], x.hi[2]) - At(x.lo[0], x.lo[1], x.lo[2]);
  }

 private:
  static size_t Index(int r, int g, int b) {
    return (static_cast<size_t>(r) * kSide + static_cast<size_t>(g)) * kSide +
           static_cast<size_t>(b);
  }
  const Sums& At(int r, int g, int b) const { return cells_[Index(r, g, b)]; }

  std::vector<Sums> cells_;
};

// The summed squared distance of a box's colours from their mean, 0 for a box
// of one cell, which cannot be cut.
double Variance(const Moments& moments, const Box& box) {
  if (box.hi[0] - box.lo[0] <= 1 && box.hi[1] - box.lo[1] <= 1 && box.hi[2] - box.lo[2] <= 1) {
    return 0;
  }
  const Sums s = moments.Volume(box);
  if (s.w == 0) return 0;
  return static_cast<double>(s.m2) - s.Score();
}

// Cuts `box` in two where the halves' scores sum highest, over every channel
// and position; false when no cut leaves both halves weighted.
bool CutBox(const Moments& moments, Box& box, Box& other) {
  const Sums whole = moments.Volume(box);
  double best = -1;
  int bestAxis = -1;
  int bestCut = 0;
  for (int axis = 0; axis < 3; ++axis) {
    for (int cut = box.lo[axis] + 1; cut < box.hi[axis]; ++cut) {
      Box lower = box;
      lower.hi[axis] = cut;
      const Sums low = moments.Volume(lower);
      const Sums high = whole - low;
      if (low.w == 0 || high.w == 0) continue;
      const double score = low.Score() + high.Score();
      if (score > best) {
        best = score;
        bestAxis = axis;
        bestCut = cut;
      }
    }
  }
  if (bestAxis < 0) return false;
  other = box;
  box.hi[bestAxis] = bestCut;
  other.lo[bestAxis] = bestCut;
  return true;
}

struct Rgb {
  int red;
  int green;
  int blue;
};

int RoundedMean(int64_t sum, int64_t weight) {
  return static_cast<int>((sum + weight / 2) / weight);
}

std::vector<Rgb> WuCentres(const std::vector<ColourCount>& colours, int count) {
  const Moments moments(colours);
  std::vector<Box> boxes{Box{{0, 0, 0}, {kSide - 1, kSide - 1, kSide - 1}}};
  std::vector<double> variances{Variance(moments, boxes[0])};
  while (static_cast<int>(boxes.size()) < count) {
    const size_t next = static_cast<size_t>(
        std::max_element(variances.begin(), variances.end()) - variances.begin());
    if (variances[next] <= 0) break;
    Box other{};
    if (!CutBox(moments, boxes[next], other)) {
      variances[next] = 0;
      continue;
    }
    boxes.push_back(other);
    variances[next] = Variance(moments, boxes[next]);
    variances.push_back(Variance(moments, other));
  }
  std::vector<Rgb> centres;
  for (const Box& box : boxes) {
    const Sums s = moments.Volume(box);
    centres.push_back(Rgb{RoundedMean(s.r, s.w), RoundedMean(s.g, s.w), RoundedMean(s.b, s.w)});
  }
  return centres;
}

std::vector<RGBQUAD> ToPalette(const std::vector<Rgb>& fixed, const std::vector<Rgb>& centres) {
  std::vector<RGBQUAD> palette;
  palette.reserve(fixed.size() + centres.size());
  for (const std::vector<Rgb>* list : {&fixed, &centres}) {
    for (const Rgb& c : *list) {
      palette.push_back(RGBQUAD{static_cast<uint8_t>(c.blue), static_cast<uint8_t>(c.green),
                                static_cast<uint8_t>(c.red), 0});
    }
  }
  return palette;
}

int64_t SquaredDistance(const Rgb& a, int red, int green, int blue) {
  const int64_t dr = a.red - red, dg = a.green - green, db = a.blue - blue;
  return dr * dr + dg * dg + db * db;
}

// Wu's boxes are drawn on a coarse grid, so colours sharing a cell share a
// box; when there are fewer boxes than entries, the colours costing most
// (distance times count) become entries of their own.
void FillSpareEntries(const std::vector<ColourCount>& colours, const std::vector<Rgb>& fixed,
                      std::vector<Rgb>& centres, int count) {
  const int spare = count - static_cast<int>(centres.size());
  if (spare <= 0) return;
  const std::vector<RGBQUAD> palette = ToPalette(fixed, centres);
  const PaletteSearch search(palette);
  struct Cost {
    int64_t cost;
    uint32_t rgb;
  };
  std::vector<Cost> costs;
  for (const ColourCount& c : colours) {
    const RGBQUAD& q = palette[search.Nearest(Red(c.rgb), Green(c.rgb), Blue(c.rgb))];
    const int64_t d =
        SquaredDistance(Rgb{q.rgbRed, q.rgbGreen, q.rgbBlue}, Red(c.rgb), Green(c.rgb), Blue(c.rgb));
    if (d > 0) costs.push_back(Cost{d * c.count, c.rgb});
  }
  const size_t take = std::min(costs.size(), static_cast<size_t>(spare));
  std::partial_sort(costs.begin(), costs.begin() + static_cast<ptrdiff_t>(take), costs.end(),
                    [](const Cost& a, const Cost& b) {
                      return a.cost != b.cost ? a.cost > b.cost : a.rgb < b.rgb;
                    });
  for (size_t i = 0; i < take; ++i) {
    centres.push_back(Rgb{Red(costs[i].rgb), Green(costs[i].rgb), Blue(costs[i].rgb)});
  }
}

// Moves every centre to the rounded mean of the colours nearest to it until
// none moves; a centre that wins no colour stays where it is, and the fixed
// entries never move.
void RefineByMeans(const std::vector<ColourCount>& colours, const std::vector<Rgb>& fixed,
                   std::vector<Rgb>& centres) {
  struct Sum {
    int64_t w = 0, r = 0, g = 0, b = 0;
  };
  // Each colour's entry of the pass before: after a move or two most keep it,
  // and starting from it rules the others out sooner.
  std::vector<int> nearest(colours.size(), -1);
  for (int pass = 0; pass < kMeansPasses; ++pass) {
    const std::vector<RGBQUAD> palette = ToPalette(fixed, centres);
    const PaletteSearch search(palette);
    std::vector<Sum> sums(palette.size());
    for (size_t k = 0; k < colours.size(); ++k) {
      const ColourCount& c = colours[k];
      nearest[k] = search.Nearest(Red(c.rgb), Green(c.rgb), Blue(c.rgb), nearest[k]);
      Sum& s = sums[static_cast<size_t>(nearest[k])];
      s.w += c.count;
      s.r += int64_t{c.count} * Red(c.rgb);
      s.g += int64_t{c.count} * Green(c.rgb);
      s.b += int64_t{c.count} * Blue(c.rgb);
    }
    bool moved = false;
    for (size_t i = 0; i < centres.size(); ++i) {
      const Sum& s = sums[fixed.size() + i];
      if (s.w == 0) continue;
      const Rgb mean{RoundedMean(s.r, s.w), RoundedMean(s.g, s.w), RoundedMean(s.b, s.w)};
      if (mean.red != centres[i].red || mean.green != centres[i].green ||
          mean.blue != centres[i].blue) {
        centres[i] = mean;
        moved = true;
      }
    }
    if (!moved) break;
  }
}

}  // namespace

std::vector<RGBQUAD> MakeAdaptivePalette(const uint8_t* pixels, int32_t size, int32_t stride,
                                         int maxColours) {
  if (pixels == nullptr) throw std::invalid_argument("MakeAdaptivePalette: no pixels");
  if (size < 1) throw std::invalid_argument("MakeAdaptivePalette: size below 1");
  if (static_cast<int64_t>(stride) < 4 * static_cast<int64_t>(size)) {
    throw std::invalid_argument("MakeAdaptivePalette: stride shorter than a row of pixels");
  }
  if (maxColours < 1 || maxColours > 256) {
    throw std::invalid_argument("MakeAdaptivePalette: colour count outside 1..256");
  }
  bool anyMasked = false;
  const std::vector<ColourCount> colours = CountColours(pixels, size, stride, anyMasked);
  std::vector<Rgb> fixed;
  if (anyMasked) fixed.push_back(Rgb{0, 0, 0});
  const bool blackSeen = !colours.empty() && colours.front().rgb == 0;
  const size_t exactCount = colours.size() + (anyMasked && !blackSeen ? 1 : 0);
  if (exactCount <= static_cast<size_t>(maxColours)) {
    std::vector<Rgb> exact;
    for (const ColourCount& c : colours) {
      if (!(anyMasked && c.rgb == 0)) exact.push_back(Rgb{Red(c.rgb), Green(c.rgb), Blue(c.rgb)});
    }
    return ToPalette(fixed, exact);
  }
  const int count = maxColours - static_cast<int>(fixed.size());
  if (count <= 0) return ToPalette(fixed, {});
  std::vector<Rgb> centres = WuCentres(colours, count);
  FillSpareEntries(colours, fixed, centres, count);
  RefineByMeans(colours, fixed, centres);
  return ToPalette(fixed, centres);
}

}  // namespace zelmor
