/*
 * Decodes the stat_d2 memory image: the parameter block in memory block 0, three 16-byte archive
 * descriptors from address 128 and a 24-bit archive serial at address 32, plus the serial that may
 * follow a current-values answer. Each parameter group is stored and then its bytes checked to sum
 * to 0xFF, so a failed check returns false after the groups read so far. ring_of gives the exports
 * the layout of an archive ring for record access without checks.
 */
#include "stat_d2/statd2_reader.h"

namespace t5 {

namespace statd2 {
namespace {

constexpr uint32_t descr_base = 128;
constexpr uint32_t descr_size = 16;
constexpr uint32_t arc_serial_addr = 32;

// Arc 1 lies at 128, arc 2 at 144 and arc 3 at 160.
uint32_t descr_addr(int arc) { return descr_base + descr_size * static_cast<uint32_t>(arc - 1); }

}  // namespace

bool read_params(const memory_view &mem, t5_params_rec &rec)
{
    if (!mem.block_good(0))
        return false;
    // Block 0 is good, so addresses 0..31 are all in the image.
    rec.volume_counter = mem.u32(0);
    // Each group is written before its sum is checked, so the group that fails is still stored;
    // only later groups keep the caller's values.
    if (mem.sum(0, 5) != 0xFF)
        return false;
    rec.work_seconds = mem.u32(5);
    if (mem.sum(5, 5) != 0xFF)
        return false;
    rec.volume_exp = mem.at(10);
    if (mem.sum(10, 2) != 0xFF)
        return false;
    rec.code2 = mem.at(12);
    if (mem.sum(12, 2) != 0xFF)
        return false;
    // Bytes 18..19 hold tenths: 1234 becomes 123.4.
    rec.steam_temp = static_cast<float>(mem.u16(18) * 0.1);
    if (mem.sum(18, 3) != 0xFF)
        return false;
    const clock_fields c = decode_clock(mem.at(21), mem.at(22), mem.at(23), mem.at(24));
    rec.clock_time = c.time_of_day;
    rec.clock_month = c.month;
    rec.clock_day = c.day;
    if (mem.sum(21, 5) != 0xFF)
        return false;
    if (mem.sum(26, 2) != 0xFF)
        return false;
    // Bit 0 of byte 26 is taken only after bytes 26..27 passed their check.
    rec.steam = (mem.at(26) & 1) != 0;
    return true;
}

bool read_descr(const memory_view &mem, int arc, t5_arcdescr &rec)
{
    // Memory blocks 4 and 5 must be good, then the descriptor's own 16-byte group.
    if (!mem.block_good(4) || !mem.block_good(5))
        return false;
    const uint32_t d = descr_addr(arc);
    if (!mem.group_good(d, descr_size))
        return false;
    rec.period = static_cast<int32_t>(mem.u24(d + 3));
    rec.reclen = mem.at(d + 6);
    rec.reccount = mem.u16(d + 7);
    rec.writeindex = static_cast<int16_t>(mem.u16(d + 9));
    rec.datsel1 = mem.at(d + 11);
    rec.datsel2 = mem.at(d + 12);
    // Only two data selectors exist in this descriptor; the third and fourth are zeroed.
    rec.datsel3 = 0;
    rec.datsel4 = 0;
    rec.startaddr = mem.u16(d + 13);
    return true;
}

std::optional<ring_layout> ring_of(const memory_view &mem, int arc)
{
    const uint32_t d = descr_addr(arc);
    // Only presence in the image is tested here, not the group check that read_descr makes.
    if (!mem.present(d, descr_size))
        return std::nullopt;
    ring_layout r;
    r.reclen = mem.at(d + 6);
    r.count = mem.u16(d + 7);
    r.write_index = static_cast<int16_t>(mem.u16(d + 9));
    r.start = mem.u16(d + 13);
    return r;
}

bool read_arc_serial(const memory_view &mem, int32_t &serial)
{
    serial = -1;
    if (!mem.group_good(arc_serial_addr, 4))
        return false;
    // Four bytes are checked, the low three form the serial.
    serial = static_cast<int32_t>(mem.u24(arc_serial_addr));
    return true;
}

}  // namespace statd2

namespace {

constexpr std::size_t answer_with_serial = 26;  // the serial number's four bytes follow the checked ones

}  // namespace

bool read_curvals_serial(const std::vector<uint8_t> &answer, int32_t &serial)
{
    serial = -1;
    if (!curvals_answer_good(answer, statd2_engine().curvals_id))
        return false;
    // A first byte other than 26 means an answer without a serial: ok is true with serial -1.
    if (answer[0] != answer_with_serial)
        return true;
    if (answer.size() < answer_with_serial || !group_ok(answer.data() + curvals_checked, 4))
        return false;
    const uint8_t *s = answer.data() + curvals_checked;
    // Three of the four bytes after the checked part form the serial, low byte first.
    serial = static_cast<int32_t>(s[0] | s[1] << 8 | s[2] << 16);
    return true;
}

}  // namespace t5
