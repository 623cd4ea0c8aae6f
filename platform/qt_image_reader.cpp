// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures read by QtGui's image readers and plugins. Every picture Qt
// decodes ends as QImage::Format_ARGB32, which on a little-endian machine is
// byte for byte the Bitmap layout (blue, green, red, alpha, straight alpha),
// so the Bitmap borrows the QImage's memory instead of copying it.
#include "platform/qt_image_reader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <memory>
#include <utility>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN,
              "Format_ARGB32 is blue, green, red, alpha in memory only on little-endian machines");

namespace zelmor {
namespace {

// Qt's limit is in MiB; it is what stops a decoder whose announced size was
// not known up front from allocating more than a picture may have.
constexpr int kAllocationLimitMiB = static_cast<int>(kMaxDecodedImageBytes >> 20);

bool FitsLimit(int64_t width, int64_t height) {
  return width > 0 && height > 0 &&
         static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 <= kMaxDecodedImageBytes;
}

std::optional<Bitmap> Decode(QImageReader& reader) {
  // Pictures are taken as stored: no rotation by an orientation tag.
  reader.setAutoTransform(false);
  // Refuse before any pixel memory is taken when the header already says the
  // picture is too large; not every reader announces its size.
  const QSize announced = reader.size();
  if (announced.isValid() && !FitsLimit(announced.width(), announced.height())) {
    return std::nullopt;
  }
  QImage image;
  if (!reader.read(&image) || image.isNull()) {
    return std::nullopt;
  }
  // A paletted or grey picture is smaller than its 32-bit form.
  if (!FitsLimit(image.width(), image.height())) {
    return std::nullopt;
  }
  if (image.format() != QImage::Format_ARGB32) {
    // Formats of the same depth (RGB32, premultiplied ARGB32) convert in place.
    image = std::move(image).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) {
      return std::nullopt;
    }
  }
  const int32_t width = image.width();
  const int32_t height = image.height();
  const int32_t stride = static_cast<int32_t>(image.bytesPerLine());
  auto owner = std::make_shared<QImage>(std::move(image));
  // The only reference, so bits() does not copy.
  std::shared_ptr<uint8_t> pixels(owner, owner->bits());
  return Bitmap(width, height, stride, std::move(pixels));
}

}  // namespace

ImagingSession::ImagingSession() {
  // Sessions of a batch run on several threads at once, and Qt keeps the limit
  // in a plain static: it is written once, then only read.
  static const bool limit_set = [] {
    QImageReader::setAllocationLimit(kAllocationLimitMiB);
    return true;
  }();
  static_cast<void>(limit_set);
}

ImagingSession::~ImagingSession() = default;

std::optional<Bitmap> ReadPictureWithQt(const std::string& path, std::string_view format) {
  const QString name = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
  QImageReader reader(name, QByteArray(format.data(), static_cast<qsizetype>(format.size())));
  reader.setAutoDetectImageFormat(format.empty());
  return Decode(reader);
}

std::optional<Bitmap> DecodePngBytes(const uint8_t* data, std::size_t size) {
  if (data == nullptr || size == 0) {
    return std::nullopt;
  }
  // Read in place: fromRawData does not copy.
  QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::ReadOnly)) {
    return std::nullopt;
  }
  // Named and not guessed: with detection on, Qt would load every image
  // plugin to ask whether it reads these bytes, which costs more than
  // decoding a small icon entry.
  QImageReader reader(&buffer, "png");
  reader.setAutoDetectImageFormat(false);
  return Decode(reader);
}

}  // namespace zelmor
