/*
 * Decodes the stat meter's single ring of 960 records of 32 bytes from a memory image. The write
 * position in image bytes 1..2 gives the next record n. Valid records are counted backward from n
 * - 1 until the first one whose group check fails, and the records beyond are the unbroken run
 * after that invalid one. used_records and beyond_records cache these counts in the data set's
 * first slots, and beyond_records always builds on the cached used count. Index-to-record mapping
 * and decoding then work from n, u and b alone.
 */
#include "stat/stat_reader.h"

namespace t5::stat {
namespace {

constexpr uint32_t base_position = 256;
constexpr uint8_t medium_set = 1;

// Record r occupies image bytes r * 32 through r * 32 + 31.
uint32_t record_addr(int64_t r) { return static_cast<uint32_t>(r) * record_length; }

// Record n - k, wrapped once as the meter numbers them.
int64_t back_from(int32_t n, int32_t k)
{
    // One wrap only: n = 5, k = 7 gives -2 + 960 = 958. A large n can give r above 959, which
    // record_valid then rejects.
    int64_t r = static_cast<int64_t>(n) - k;
    if (r < 0)
        r += ring_records;
    return r;
}

bool record_valid(const memory_view &mem, int64_t r)
{
    // Valid only when r lies in the ring and group_good passes on all 32 bytes of the record.
    return r >= 0 && r < ring_records && mem.group_good(record_addr(r), record_length);
}

}  // namespace

int32_t next_record(const memory_view &mem)
{
    if (mem.image_size() < 3)
        return 0;
    // The position is a little-endian address: 0x0160 = 352 gives (352 - 256) / 32 = record 3.
    const uint32_t w = static_cast<uint32_t>(mem.image()[1] | mem.image()[2] << 8);
    return w < base_position ? 0 : static_cast<int32_t>((w - base_position) / record_length);
}

int32_t count_valid(const memory_view &mem)
{
    const int32_t n = next_record(mem);
    int32_t u = 0;
    // k = 1 is the newest record n - 1, so at most 960 records can count.
    for (int32_t k = 1; k <= ring_records; ++k) {
        if (!record_valid(mem, back_from(n, k)))
            break;
        ++u;
    }
    return u;
}

int32_t used_records(data_set &set, const memory_view &mem)
{
    // one archive: the first count slot of the data set
    int32_t &cached = set.used_recs[0];
    // A negative slot means not yet counted; the count is then taken once and kept.
    if (cached < 0)
        cached = count_valid(mem);
    return cached;
}

int32_t count_beyond(const memory_view &mem, int32_t u)
{
    const int32_t n = next_record(mem);
    int32_t b = 0;
    // Starts at k = u + 2, skipping the invalid record n - u - 1 that stopped count_valid; a
    // negative u counts nothing.
    for (int32_t k = u + 2; u >= 0 && k <= ring_records; ++k) {
        if (!record_valid(mem, back_from(n, k)))
            break;
        ++b;
    }
    return b;
}

int32_t beyond_records(data_set &set, const memory_view &mem)
{
    int32_t &cached = set.beyond_recs[0];
    if (cached < 0)
        cached = count_beyond(mem, used_records(set, mem));
    return cached;
}

int64_t record_beyond(int32_t n, int32_t u, int32_t b, int32_t j)
{
    // With n = 100, u = 10, b = 5 the invalid record is 89; j = 0 gives back_from(100, 16) = 84
    // and j = 4 gives 88.
    if (j < 0 || j >= b || u < 0)
        return -1;
    // the newest record beyond (j = b - 1) lies u + 2 back
    return back_from(n, u + 1 + b - j);
}

int64_t record_of_index(int32_t n, int32_t u, int32_t j)
{
    // Only negative values are wrapped: n = 3, u = 10, j = 0 gives -7, which becomes 953. Values
    // of 960 or more stay as they are, and decode_record then returns an empty record.
    int64_t r = static_cast<int64_t>(j) + n - u;
    if (r < 0) {
        r %= ring_records;
        if (r < 0)
            r += ring_records;
    }
    return r;
}

tstat_rec decode_record(const memory_view &mem, int64_t r)
{
    tstat_rec rec {};
    if (r < 0 || r >= ring_records || !mem.present(record_addr(r), record_length))
        return rec;
    uint8_t b[record_length];
    mem.copy(record_addr(r), record_length, b);
    rec.counter1 = le32(b);
    rec.counter2 = le32(b + 4);
    rec.byte8 = b[8];
    // Bytes 9..10 hold tenths: 1234 becomes 123.4.
    rec.tenths = static_cast<float>(le16(b + 9) * 0.1);
    rec.value16 = static_cast<int16_t>(le16(b + 11));
    rec.byte13 = b[13];
    rec.medium = b[14] == medium_set;
    // valid is set by the byte sum of all 32 bytes equalling 0xFF; the other fields are filled
    // whatever that sum is.
    rec.valid = byte_sum(b, record_length) == 0xFF;
    return rec;
}

bool medium(const memory_view &mem)
{
    const int32_t n = next_record(mem);
    // The first valid record with byte 14 equal to 1 gives true; an invalid record ends the run
    // with false.
    for (int32_t k = 1; k <= ring_records; ++k) {
        const int64_t r = back_from(n, k);
        if (!record_valid(mem, r))
            return false;
        if (mem.at(record_addr(r) + 14) == medium_set)
            return true;
    }
    return false;
}

}  // namespace t5::stat
