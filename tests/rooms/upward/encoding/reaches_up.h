#pragma once
// Encoding must never reach up into the decoders.
#include "decode/bmp_decoder.h"
