// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/overlay/png_fixtures.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>
#include <stdexcept>

namespace zelmor::testing {

// Encodes into an in-memory QBuffer. A Qt write failure becomes std::runtime_error carrying Qt's
// own error text.
std::vector<uint8_t> EncodePng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) {
    throw std::runtime_error("cannot write PNG: " + writer.errorString().toStdString());
  }
  return {bytes.begin(), bytes.end()};
}

std::vector<uint8_t> BlackMonoPng(int width, int height) {
  QImage image(width, height, QImage::Format_Mono);
  // A null QImage means Qt could not allocate a picture of this size.
  if (image.isNull()) {
    throw std::runtime_error("cannot make the 1-bit picture");
  }
  image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  // Every pixel takes index 0 of the table, which is black, so the PNG rows compress to almost
  // nothing.
  image.fill(0);
  return EncodePng(image);
}

}  // namespace zelmor::testing
