// SPDX-License-Identifier: GPL-3.0-or-later
// An engine room that sees Qt.
#include <QImage>
#include "image/bitmap.h"
