// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialog_number.h"

namespace zelmor {

std::optional<uint32_t> ParseUnsignedDialogNumber(const QString& text) {
  if (text.isEmpty()) {
    return std::nullopt;
  }
  uint64_t value = 0;
  for (const QChar c : text) {
    if (c < u'0' || c > u'9') {
      return std::nullopt;
    }
    // The value is kept in 64 bits and checked after each digit, so "4294967296" fails on its last
    // digit without overflowing; "007" gives 7.
    value = value * 10 + static_cast<uint64_t>(c.unicode() - u'0');
    if (value > UINT32_MAX) {
      return std::nullopt;
    }
  }
  return static_cast<uint32_t>(value);
}

}  // namespace zelmor
