// Windows-1251, the Cyrillic code page in which the workbook keeps its texts
// (the CODEPAGE record says 1251), and the UTF-8 of the program's texts.
#pragma once

#include <string>
#include <string_view>

namespace xls {

// UTF-8 text as Windows-1251 bytes. A character the code page lacks, and each
// byte of a malformed sequence, becomes '?'.
std::string Utf8ToCp1251(std::string_view utf8);
// The same into a string whose storage is reused.
void Utf8ToCp1251(std::string_view utf8, std::string& out);

// Windows-1251 bytes as UTF-8 (0x98, unused by the code page, becomes U+0098).
std::string Cp1251ToUtf8(std::string_view bytes);

}  // namespace xls
