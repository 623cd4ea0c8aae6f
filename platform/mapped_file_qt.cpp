// SPDX-License-Identifier: GPL-3.0-or-later
#include <QByteArray>
#include <QFile>
#include <QString>

#include "platform/mapped_file.h"

namespace zelmor {

// Impl keeps the QFile open for the object's life because a mapping lasts only while its QFile is
// open. `copy` holds the bytes only when mapping fails, and `data` and `size` point at whichever
// holds them.
struct MappedFile::Impl {
  explicit Impl(const QString& name) : file(name) {}
  QFile file;
  QByteArray copy;
  const uint8_t* data = nullptr;
  std::size_t size = 0;
};

MappedFile::MappedFile(const std::string& path)
    : impl_(std::make_unique<Impl>(
          QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())))) {
  Impl& d = *impl_;
  // A file that cannot be opened, or reports a size of zero or less, leaves data null and size
  // zero, so bytes() is empty.
  if (!d.file.open(QIODevice::ReadOnly) || d.file.size() <= 0) {
    return;
  }
  d.data = d.file.map(0, d.file.size());
  if (d.data != nullptr) {
    d.size = static_cast<std::size_t>(d.file.size());
    return;
  }
  // Some file systems refuse mapping, so the whole file is read into memory instead.
  d.copy = d.file.readAll();
  d.data = reinterpret_cast<const uint8_t*>(d.copy.constData());
  d.size = static_cast<std::size_t>(d.copy.size());
}

MappedFile::~MappedFile() = default;

std::span<const uint8_t> MappedFile::bytes() const {
  return {impl_->data, impl_->size};
}

}  // namespace zelmor
