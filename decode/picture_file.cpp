// SPDX-License-Identifier: GPL-3.0-or-later
// Picks the decoder for a picture file: BMP and TGA by decoders of our own,
// HEIF, AVIF and JPEG XL by their libraries, the rest by Qt's image plugins,
// with a GIF's screen cleared outside its first frame.
#include "decode/picture_file.h"

#include <new>
#include <span>
#include <string_view>
#include <utility>

#include "colour/colour_profile.h"
#include "colour/exif_orientation.h"
#include "colour/picture_metadata.h"
#include "decode/avif_decoder.h"
#include "decode/bmp_decoder.h"
#include "decode/format_hint.h"
#include "decode/gif_frame.h"
#include "decode/heif_decoder.h"
#include "decode/jxl_decoder.h"
#include "decode/tga_decoder.h"
#include "platform/files.h"
#include "platform/mapped_file.h"

namespace zelmor {
namespace {

// The pixels of a picture decoded by one of our own decoders or libraries,
// in sRGB.
std::optional<Bitmap> InSrgb(std::optional<DecodedPicture> picture) {
  if (!picture) {
    return std::nullopt;
  }
  ConvertPictureColourToSrgb(picture->pixels, picture->colour);
  return std::move(picture->pixels);
}

// HEIF, AVIF and JPEG XL have no Qt reader here; their own libraries decode
// them, already upright. Nothing for a file of another format.
std::optional<std::optional<DecodedPicture>> DecodeWithOwnLibrary(std::span<const uint8_t> file) {
  if (IsHeifFile(file)) {
    return DecodeHeif(file);
  }
  if (IsAvifFile(file)) {
    return DecodeAvif(file);
  }
  if (IsJxlFile(file)) {
    return DecodeJxl(file);
  }
  return std::nullopt;
}

// Every picture ends upright and in sRGB, both before any scaling. BMP by
// its signature and TGA by its name and header go to decoders of our own
// (bmp_decoder.cpp and tga_decoder.cpp say why); HEIF, AVIF and JPEG XL to
// their libraries, which hand them out upright; the rest to Qt.
std::optional<Bitmap> DecodeFile(const std::string& path) {
  const MappedFile mapped(path);
  const std::span<const uint8_t> bytes = mapped.bytes();
  if (HasBmpSignature(bytes.data(), bytes.size())) {
    return InSrgb(DecodeBmp(bytes.data(), bytes.size()));
  }
  if (HasTgaName(path) && HasTgaHeader(bytes.data(), bytes.size())) {
    return DecodeTga(bytes.data(), bytes.size());
  }
  if (auto decoded = DecodeWithOwnLibrary(bytes)) {
    return InSrgb(std::move(*decoded));
  }
  // Qt looks at the content first; the extension only decides for formats
  // without a signature. A format the signature names goes straight to its
  // reader, which spares loading every plugin to find out (format_hint.h).
  const std::string_view format = FormatBySignature(bytes);
  std::optional<Bitmap> picture = ReadPictureWithQt(path, format);
  if (!picture) {
    return std::nullopt;
  }
  // Qt paints the screen outside a GIF's first frame in the background
  // colour; browsers leave it clear.
  if (format == "gif") {
    if (const std::optional<GifRegion> frame = FirstGifFrame(bytes.data(), bytes.size())) {
      ClearOutside(*frame, *picture);
    }
  }
  const PictureMetadata metadata = ReadPictureMetadata(bytes);
  picture = ApplyExifOrientation(std::move(*picture), metadata.orientation);
  ConvertPictureColourToSrgb(*picture, metadata.colour);
  return picture;
}

}  // namespace

std::optional<Bitmap> LoadPictureFile(const std::string& path) {
  if (!IsRegularFile(path)) {
    return std::nullopt;
  }
  try {
    return DecodeFile(path);
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // no memory for a turned or decoded copy
  }
}

}  // namespace zelmor
