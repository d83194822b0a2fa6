/*
 * Counts and reads the records of an archive ring by walking its slots backwards from the write
 * index. used_records and beyond_records keep their counts in an int the caller holds, set to -1
 * until counted, so each ring is scanned only once. The count beyond the damage needs the valid
 * count u first, because its walk starts just past slot u + 1. Both read functions copy at most
 * size bytes but judge the whole record by its sum.
 */
#include "image/archive_ring.h"

#include <algorithm>

namespace t5 {

namespace {

// The slot k back from the write index, as the count takes it: a negative
// slot gets N added once.
int64_t slot_back(const ring_layout &ring, int64_t k)
{
    int64_t slot = static_cast<int64_t>(ring.write_index) - k;
    // The wrap is added only once: with w = 2, N = 10 and k = 3 the slot is -1 and becomes 9.
    if (slot < 0)
        slot += ring.count;
    return slot;
}

}  // namespace

bool slot_valid(const memory_view &mem, const ring_layout &ring, int64_t slot)
{
    return mem.group_good(slot_address(ring, slot), ring.reclen);
}

int32_t count_valid(const memory_view &mem, const ring_layout &ring)
{
    int32_t u = 0;
    // k runs from 1 to N, so a ring whose slots are all valid counts N and is never walked twice.
    for (int32_t k = 1; k <= ring.count; ++k) {
        if (!slot_valid(mem, ring, slot_back(ring, k)))
            break;
        ++u;
    }
    return u;
}

int32_t count_beyond(const memory_view &mem, const ring_layout &ring, int32_t u)
{
    int32_t b = 0;
    // A negative u gives 0 here, before the walk starts.
    if (u < 0)
        return 0;
    // Starting at u + 2 skips slot u + 1, the invalid one that stopped the count. With N = 10 and
    // u = 3, k runs from 5 to 10, so there are at most 6 = N - u - 1 records. When u = N the loop
    // does not run.
    for (int64_t k = static_cast<int64_t>(u) + 2; k <= ring.count; ++k) {
        if (!slot_valid(mem, ring, slot_back(ring, k)))
            break;
        ++b;
    }
    return b;
}

int32_t beyond_records(int32_t &cached, const memory_view &mem, const std::optional<ring_layout> &ring, int32_t u)
{
    if (cached < 0)
        cached = ring ? count_beyond(mem, *ring, u) : 0;
    return cached;
}

bool read_beyond(const memory_view &mem, const ring_layout &ring, int32_t u, int32_t b, int32_t j, uint8_t *buf,
                 int32_t size)
{
    if (j < 0 || j >= b || u < 0)
        return false;
    // the newest record beyond (j = b - 1) lies u + 2 back
    const int64_t k = static_cast<int64_t>(u) + 1 + b - j;
    // For u = 3 and b = 4, j = 0 gives k = 8 (the oldest) and j = 3 gives k = 5.
    const uint32_t a = slot_address(ring, slot_back(ring, k));
    if (!mem.present(a, ring.reclen))
        return false;
    if (buf && size > 0)
        mem.copy(a, std::min(ring.reclen, static_cast<uint32_t>(size)), buf);
    // The sum covers all reclen bytes, even when fewer were copied.
    return mem.sum(a, ring.reclen) == 0xFF;
}

int32_t used_records(int32_t &cached, const memory_view &mem, const std::optional<ring_layout> &ring)
{
    if (cached < 0)
        cached = ring ? count_valid(mem, *ring) : 0;
    return cached;
}

bool read_record(const memory_view &mem, const ring_layout &ring, int32_t u, int32_t j, uint8_t *buf, int32_t size)
{
    if (ring.count <= 0)
        return false;
    // slot j + w - u, brought into 0..N-1
    int64_t slot = (static_cast<int64_t>(j) + ring.write_index - u) % ring.count;
    if (slot < 0)
        slot += ring.count;
    const uint32_t a = slot_address(ring, slot);
    if (!mem.present(a, ring.reclen))
        return false;
    if (buf && size > 0)
        mem.copy(a, std::min(ring.reclen, static_cast<uint32_t>(size)), buf);
    return mem.sum(a, ring.reclen) == 0xFF;
}

}  // namespace t5
