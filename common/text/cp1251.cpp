#include "text/cp1251.h"

#include <algorithm>
#include <cstdint>

namespace t5 {
namespace {

// Code points of bytes 80..BF hex; C0..FF are U+0410..U+044F in order and
// 00..7F are ASCII.
constexpr char16_t g_high[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

char32_t code_point_of(unsigned char b)
{
    if (b < 0x80)
        return b;
    if (b >= 0xC0)
        return 0x0410 + (b - 0xC0);
    return g_high[b - 0x80];
}

// The byte of a code point, or '?' when the code page lacks it.
char byte_of(char32_t cp)
{
    if (cp < 0x80)
        return static_cast<char>(cp);
    if (cp >= 0x0410 && cp <= 0x044F)
        return static_cast<char>(0xC0 + (cp - 0x0410));
    for (int i = 0; i < 64; ++i)
        if (g_high[i] == cp)
            return static_cast<char>(0x80 + i);
    return '?';
}

void append_utf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

void utf8_to_cp1251(std::string_view utf8, std::string &out)
{
    // Never more bytes than the UTF-8 has: write into a sized string.
    out.resize(utf8.size());
    char *o = out.data();
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            *o++ = static_cast<char>(b);
            ++i;
            continue;
        }
        std::size_t len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if ((b & 0xE0) == 0xC0) {
            len = 2, cp = b & 0x1Fu, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, cp = b & 0x0Fu, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, cp = b & 0x07u, min = 0x10000;
        }
        bool good = len > 0 && i + len <= utf8.size();
        for (std::size_t k = 1; good && k < len; ++k) {
            const auto c = static_cast<unsigned char>(utf8[i + k]);
            good = continuation(c);
            cp = (cp << 6) | (c & 0x3Fu);
        }
        // Overlong forms, surrogates and values beyond Unicode are malformed.
        if (good && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            good = false;
        if (!good) {
            *o++ = '?';
            ++i;
            continue;
        }
        *o++ = byte_of(cp);
        i += len;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
}

std::string utf8_to_cp1251(std::string_view utf8)
{
    std::string out;
    utf8_to_cp1251(utf8, out);
    return out;
}

std::string cp1251_to_utf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes)
        append_utf8(out, code_point_of(static_cast<unsigned char>(c)));
    return out;
}

std::string_view utf8_cut(std::string_view text, std::size_t max)
{
    if (text.size() <= max)
        return text;
    std::size_t p = max;
    // A character is at most four bytes: step back over at most three
    // continuation bytes to the start of the one that does not fit.
    while (p > 0 && max - p < 3 && continuation(static_cast<unsigned char>(text[p])))
        --p;
    if (continuation(static_cast<unsigned char>(text[p])))
        p = max;  // malformed run: no boundary nearby, cut where asked
    return text.substr(0, p);
}

std::size_t copy_utf8_cut(std::string_view text, char *out, std::size_t max)
{
    const std::string_view cut = utf8_cut(text, max);
    std::copy(cut.begin(), cut.end(), out);
    return cut.size();
}

}  // namespace t5
