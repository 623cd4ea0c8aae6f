// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Encoding must never reach up into the decoders.
#include "decode/bmp_decoder.h"
