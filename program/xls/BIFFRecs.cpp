/*
 * Builds record bodies in a fixed span supplied by the caller. Every field method reserves its
 * bytes through Take, which advances the length and throws RecordOverflow, carrying the buffer
 * size, as soon as a field would run past the end. Multi-byte values are stored low byte first,
 * and each method returns the builder so fields can be chained. Also defines the constant palette,
 * style XF and built-in style tables that the workbook writer puts in its globals.
 */
#include "BIFFRecs.h"

#include <bit>
#include <cstring>

namespace xls::biff {

// The check comes before the move, so on overflow len_ is unchanged and the bytes already placed
// stay valid: a 4-byte buffer holding 3 bytes rejects Take(2).
std::uint8_t* RecordBuilder::Take(std::size_t n) {
  if (len_ + n > buf_.size()) throw RecordOverflow(buf_.size());
  std::uint8_t* p = buf_.data() + len_;
  len_ += n;
  return p;
}

RecordBuilder& RecordBuilder::U8(std::uint8_t v) {
  *Take(1) = v;
  return *this;
}

RecordBuilder& RecordBuilder::U16(std::uint16_t v) {
  // Little-endian: 0x1234 becomes the bytes 34 12.
  std::uint8_t* p = Take(2);
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  return *this;
}

RecordBuilder& RecordBuilder::U32(std::uint32_t v) {
  std::uint8_t* p = Take(4);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
  return *this;
}

RecordBuilder& RecordBuilder::F64(double v) {
  // The IEEE bit pattern goes out as two little-endian words, low word first, giving its eight
  // bytes in little-endian order.
  const auto bits = std::bit_cast<std::uint64_t>(v);
  U32(static_cast<std::uint32_t>(bits));
  return U32(static_cast<std::uint32_t>(bits >> 32));
}

RecordBuilder& RecordBuilder::Bytes(std::string_view bytes) {
  // An empty view skips Take, so no zero-length Take or memcpy happens.
  if (!bytes.empty()) std::memcpy(Take(bytes.size()), bytes.data(), bytes.size());
  return *this;
}

RecordBuilder& RecordBuilder::Zeros(std::size_t n) {
  if (n) std::memset(Take(n), 0, n);
  return *this;
}

RecordBuilder& RecordBuilder::ShortString(std::string_view bytes) {
  // Checked before the length byte, so an oversized string leaves the body untouched.
  if (bytes.size() > 255) throw RecordOverflow(buf_.size());
  U8(static_cast<std::uint8_t>(bytes.size()));
  return Bytes(bytes);
}

// The default palette of the workbook, except colour 47 (E3E3E3, a light
// grey, in place of FFCC99).
const std::uint32_t kDefaultPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,  // 8
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,  // 16
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,  // 24
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,  // 32
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xE3E3E3,  // 40
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,  // 48
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,  // 56
};

const StyleXF kStyleXFs[16] = {
    {0, kStyleXFType, 0x0020}, {1, kStyleXFType, 0xF420}, {1, kStyleXFType, 0xF420},
    {2, kStyleXFType, 0xF420}, {2, kStyleXFType, 0xF420}, {0, kStyleXFType, 0xF420},
    {0, kStyleXFType, 0xF420}, {0, kStyleXFType, 0xF420}, {0, kStyleXFType, 0xF420},
    {0, kStyleXFType, 0xF420}, {0, kStyleXFType, 0xF420}, {0, kStyleXFType, 0xF420},
    {0, kStyleXFType, 0xF420}, {0, kStyleXFType, 0xF420}, {0, kStyleXFType, 0xF420},
    {0, kCellXFType, kCellAlign},
};

// Comma, Currency, Percent, Comma [0], Normal, Currency [0].
const BuiltinStyle kBuiltinStyles[6] = {{16, 3}, {17, 6}, {18, 4}, {19, 7}, {0, 0}, {20, 5}};

}  // namespace xls::biff
