// Short strings of the interface: a length byte and up to 255 bytes of UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tovracom.h"

namespace t5 {

// The text of a short string; null gives an empty text.
std::string from_shortstring(const t5_shortstring *s);

// Stores text into out, cut at a character boundary to max_length bytes (and
// never more than 255). A null out is ignored; a max_length below 1 leaves
// the string empty.
void to_shortstring(t5_shortstring *out, std::string_view text, int32_t max_length = 255);

}  // namespace t5
