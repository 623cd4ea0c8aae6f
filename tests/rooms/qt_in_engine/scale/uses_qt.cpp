// An engine room that sees Qt.
#include <QImage>
#include "image/bitmap.h"
