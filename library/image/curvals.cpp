/*
 * Checks a current-values answer and unpacks its little-endian fields into the interface record.
 */
#include "image/curvals.h"

#include "com/engine.h"
#include "image/memory_view.h"

namespace t5 {
bool curvals_answer_good(const std::vector<uint8_t> &answer, uint8_t id)
{
    // The size test comes first, so answer[1] and the 22-byte sum touch only bytes that exist.
    return answer.size() >= curvals_checked && answer[1] == id && group_ok(answer.data(), curvals_checked);
}

bool read_curvals(const std::vector<uint8_t> &answer, uint8_t id, t5_curvals_rec &rec)
{
    if (!curvals_answer_good(answer, id))
        return false;
    const uint8_t *a = answer.data();
    rec.b19 = a[19];
    rec.v2_5 = le32(a + 2);
    rec.v6_9 = le32(a + 6);
    rec.v10_13 = le32(a + 10);
    rec.b14 = a[14];
    // A stored value of 1234 becomes 123.4.
    rec.tenths15_16 = static_cast<float>(le16(a + 15) * 0.1);
    rec.v17_18 = le16(a + 17);
    rec.b20_is_1 = a[20] == 1;
    return true;
}

}  // namespace t5
