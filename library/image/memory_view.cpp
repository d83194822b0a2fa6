/*
 * Sums and copies byte groups by device address when a group crosses blocks, taking the contiguous
 * data bytes of each block in one run.
 */
#include "image/memory_view.h"

#include <algorithm>
#include <cstring>

namespace t5 {

uint8_t memory_view::sum(uint32_t a, uint32_t len) const
{
    const uint32_t d = static_cast<uint32_t>(engine_.data_bytes);
    unsigned s = 0;
    while (len > 0) {
        // the rest of this block's data bytes are contiguous in the image
        const uint32_t run = std::min(len, d - a % d);
        s += byte_sum(image_ + engine_.image_offset(a), run);
        a += run;
        len -= run;
    }
    // Only the low eight bits of the total are kept.
    return static_cast<uint8_t>(s);
}

void memory_view::copy(uint32_t a, uint32_t n, uint8_t *out) const
{
    const uint32_t d = static_cast<uint32_t>(engine_.data_bytes);
    while (n > 0) {
        const uint32_t run = std::min(n, d - a % d);
        std::memcpy(out, image_ + engine_.image_offset(a), run);
        out += run;
        a += run;
        n -= run;
    }
}

}  // namespace t5
