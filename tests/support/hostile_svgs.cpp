// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/hostile_svgs.h"

#include <zlib.h>

#include <stdexcept>

#include "tests/support/svg_documents.h"

namespace zelmor::testing {
namespace {

// Writes the low `bytes` bytes of value, most significant first, as PNG and JPEG fields need.
void PutBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}

// Length covers the data alone; the CRC covers type and data, and zlib's crc32 seeded with 0
// yields the PNG CRC.
void PngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()), 4);
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  PutBigEndian(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))),
               4);
}

std::vector<uint8_t> PictureDeclaring(const std::string& format, uint32_t width,
                                      uint32_t height) {
  std::vector<uint8_t> out;
  if (format == "png") {
    out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(header, width, 4);
    PutBigEndian(header, height, 4);
    // Bit depth 8, colour type 6 (RGBA), then default compression, filter and interlace methods.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    PngChunk(out, "IHDR", header);
    // Whole rows of opaque grey for a small picture, one byte of them for a huge one.
    const uint64_t rowBytes = 1 + uint64_t{4} * width;
    // Example: 2 x 2 gives rows of 9 bytes, 18 in all; 100000 x 100000 gives one byte, which the
    // loop below turns into the first filter byte, so the data ends far short of the declared
    // rows.
    std::vector<uint8_t> rows(uint64_t{width} * height <= 4096 ? rowBytes * height : 1, 0x80);
    for (std::size_t i = 0; i < rows.size(); i += rowBytes) {
      rows[i] = 0;  // no row filter
    }
    // compressBound sizes the buffer for any input; packed is then trimmed to the length compress
    // reports.
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(rows.size())));
    uLongf packedBytes = static_cast<uLongf>(packed.size());
    compress(packed.data(), &packedBytes, rows.data(), static_cast<uLong>(rows.size()));
    packed.resize(packedBytes);
    PngChunk(out, "IDAT", packed);
    PngChunk(out, "IEND", {});
  } else if (format == "jpeg") {
    // Start of image, then a 16-byte JFIF APP0 segment.
    out = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    // A baseline frame header of length 11 with 8-bit precision, height before width, one
    // component with 1x1 sampling and quantisation table 0, then end of image at once: no tables
    // or scan follow.
    out.insert(out.end(), {0xFF, 0xC0, 0, 11, 8});
    PutBigEndian(out, height, 2);
    PutBigEndian(out, width, 2);
    out.insert(out.end(), {1, 1, 0x11, 0, 0xFF, 0xD9});
  } else if (format == "gif") {
    out = {'G', 'I', 'F', '8', '9', 'a'};
    const auto little = [&out](uint32_t v) {
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
    };
    little(width);
    little(height);
    // No global table, background 0, aspect 0, then an image descriptor at 0, 0 of the same size.
    out.insert(out.end(), {0, 0, 0, ',', 0, 0, 0, 0});
    little(width);
    little(height);
    // Packed byte 0, minimum code size 2, one 2-byte data sub-block, the block terminator and the
    // trailer.
    out.insert(out.end(), {0, 2, 2, 0x44, 1, 0, ';'});
  } else {
    throw std::invalid_argument("PictureDeclaring: no such format");
  }
  return out;
}

}  // namespace

// Each 3 bytes become four 6-bit digits; a short final group counts its missing bytes as 0 and
// replaces their digits with '=', so {0x4D} gives "TQ==" and empty input gives an empty string.
std::string Base64(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const uint32_t group = (uint32_t{bytes[i]} << 16) |
                           (i + 1 < bytes.size() ? uint32_t{bytes[i + 1]} << 8 : 0) |
                           (i + 2 < bytes.size() ? uint32_t{bytes[i + 2]} : 0);
    out += kDigits[(group >> 18) & 63];
    out += kDigits[(group >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
  }
  return out;
}

std::string FilterFloodSvg(int count) {
  // The filter region defaults to bounding-box units, so it is 20 times each 4 x 4 rectangle: 80 x
  // 80.
  std::string body =
      "<filter id='f' x='-10' y='-10' width='20' height='20'>"
      "<feGaussianBlur stdDeviation='500'/><feMorphology radius='300' operator='dilate'/>"
      "</filter>";
  // x cycles 0 to 59 and y 0 to 49, so every rectangle stays inside the 64 x 64 canvas however
  // large count is.
  for (int i = 0; i < count; ++i) {
    body += "<rect x='" + std::to_string(i % 60) + "' y='" + std::to_string(i % 50) +
            "' width='4' height='4' filter='url(#f)'/>";
  }
  return SvgDocument("width='64' height='64'", body);
}

std::string TextFloodSvg(int characters) {
  std::string text(static_cast<std::size_t>(characters), 'W');
  // Every eighth character is a space, so 16 characters read "WWWWWWW WWWWWWW ", giving the text
  // places to break.
  for (std::size_t i = 7; i < text.size(); i += 8) {
    text[i] = ' ';
  }
  return SvgDocument("width='64' height='64'", "<text x='0' y='10' font-size='2'>" + text + "</text>");
}

// The format also becomes the data URL's media subtype; an unknown one throws before any markup is
// made.
std::string EmbeddedPictureSvg(const std::string& format, uint32_t width, uint32_t height) {
  return SvgDocument("width='64' height='64'",
                     "<image width='64' height='64' xlink:href='data:image/" + format +
                         ";base64," + Base64(PictureDeclaring(format, width, height)) + "'/>");
}

std::string TurbulenceOctavesSvg() {
  // The noise filter covers a rectangle the size of the whole canvas.
  return SvgDocument("width='64' height='64'",
                     "<filter id='t'><feTurbulence baseFrequency='0.05' numOctaves='100000'/>"
                     "</filter><rect width='64' height='64' filter='url(#t)'/>");
}

}  // namespace zelmor::testing
