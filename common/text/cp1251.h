// Windows-1251, the single-byte Cyrillic code page of the meters' files and
// of the workbooks and text files we write, and UTF-8, the text of the
// library interface and of the programs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace t5 {

// UTF-8 text as Windows-1251 bytes. A character the code page lacks, and each
// byte of a malformed sequence, becomes '?'.
std::string utf8_to_cp1251(std::string_view utf8);
// The same into out, whose storage is reused.
void utf8_to_cp1251(std::string_view utf8, std::string &out);

// Windows-1251 bytes as UTF-8. Every byte has a character (0x98, unused by
// the code page, becomes U+0098 so that the way back gives the same byte).
std::string cp1251_to_utf8(std::string_view bytes);

// The longest beginning of text of at most max bytes that does not split a
// character.
std::string_view utf8_cut(std::string_view text, std::size_t max);
// That beginning copied to out, which has room for max bytes (a length-
// prefixed string of the library interface); returns its length.
std::size_t copy_utf8_cut(std::string_view text, char *out, std::size_t max);

}  // namespace t5
