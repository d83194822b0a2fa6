// Names that compare without regard to the case of Latin letters; every
// other byte (Cyrillic in UTF-8 or in Windows-1251 alike) compares as it is.
#pragma once

#include <cstddef>
#include <string_view>

namespace t5 {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool ascii_iequal(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    return true;
}

}  // namespace t5
