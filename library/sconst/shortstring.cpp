/*
 * Converts between the interface's length-prefixed short strings and std::string. The limit is
 * clamped to 0..sizeof text, so -5 gives 0 and 300 gives the buffer size; the text is then cut at
 * a UTF-8 character boundary.
 */
#include "sconst/shortstring.h"

#include <algorithm>

#include "text/cp1251.h"

namespace t5 {

std::string from_shortstring(const t5_shortstring *s)
{
    if (!s)
        return {};
    return std::string(s->text, s->len);
}

void to_shortstring(t5_shortstring *out, std::string_view text, int32_t max_length)
{
    if (!out)
        return;
    const std::size_t room = static_cast<std::size_t>(std::clamp<int32_t>(max_length, 0, sizeof out->text));
    out->len = static_cast<uint8_t>(copy_utf8_cut(text, out->text, room));
}

}  // namespace t5
