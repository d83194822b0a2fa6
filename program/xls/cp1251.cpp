/*
 * Converts between UTF-8 and Windows-1251 through a 64-entry table for the bytes 0x80..0xBF. Bytes
 * 0xC0..0xFF are computed as one run of characters, and 0x00..0x7F pass unchanged. Encoding
 * decodes each UTF-8 sequence and then looks up its byte; decoding widens each byte to a character
 * and writes it as UTF-8.
 */
#include "cp1251.h"

#include <cstdint>

namespace xls {
namespace {

// Characters of the bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr char16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

char32_t ByteToChar(unsigned char b) {
  if (b < 0x80) return b;
  if (b >= 0xC0) return char32_t(0x0410 + (b - 0xC0));
  return kHigh[b - 0x80];
}

char CharToByte(char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  if (c >= 0x0410 && c <= 0x044F) return static_cast<char>(0xC0 + (c - 0x0410));
  // Characters outside the computed run are searched for linearly; any character with no byte,
  // e.g. U+00E9, becomes '?'.
  for (unsigned i = 0; i < 64; ++i)
    if (kHigh[i] == c) return static_cast<char>(0x80 + i);
  return '?';
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

void Utf8ToCp1251(std::string_view utf8, std::string& out) {
  // Never more bytes than UTF-8 bytes: write into a sized string.
  out.resize(utf8.size());
  char* o = out.data();
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      *o++ = static_cast<char>(b);
      ++i;
      continue;
    }
    std::size_t len = 0;
    char32_t c = 0;
    // The lead byte gives the length and its payload bits; a stray continuation byte or 0xF8..0xFF
    // leaves len at 0.
    if ((b & 0xE0) == 0xC0) {
      len = 2;
      c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3;
      c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4;
      c = b & 0x07;
    }
    // A truncated sequence or a bad continuation byte fails; D0 90, for one, decodes to U+0410 and
    // becomes 0xC0.
    bool ok = len != 0 && i + len <= utf8.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto cont = static_cast<unsigned char>(utf8[i + k]);
      if ((cont & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (cont & 0x3F);
    }
    // Overlong forms are malformed too.
    if (ok && ((len == 2 && c < 0x80) || (len == 3 && c < 0x800) || (len == 4 && c < 0x10000)))
      ok = false;
    // A malformed sequence yields one '?' and skips only its lead byte, so each continuation byte
    // after it yields its own '?'.
    if (!ok) {
      *o++ = '?';
      ++i;
      continue;
    }
    *o++ = CharToByte(c);
    i += len;
  }
  // Trims the string to the bytes actually produced.
  out.resize(static_cast<std::size_t>(o - out.data()));
}

std::string Utf8ToCp1251(std::string_view utf8) {
  std::string out;
  Utf8ToCp1251(utf8, out);
  return out;
}

std::string Cp1251ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) AppendUtf8(out, ByteToChar(static_cast<unsigned char>(ch)));
  return out;
}

}  // namespace xls
