// SPDX-License-Identifier: GPL-3.0-or-later
#include "lines/line_random.h"

namespace zelmor::LineRandom {
namespace {

// Each thread has its own state, starting at 1, so threads never take each other's numbers.
thread_local uint32_t state = 1;

}  // namespace

void Seed(uint32_t seed) {
  state = seed;
}

int Next() {
  // Unsigned arithmetic wraps modulo 2^32, which the sequence depends on.
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7FFFu);
}

uint32_t State() {
  return state;
}

}  // namespace zelmor::LineRandom
