/*
 * Decodes one kind of device memory image: parameters at addresses 0..41, a 3-byte write index per
 * archive at 64 + 3·(arc−1), and a 20-byte descriptor per archive at 128 + 20·(arc−1), so arc 2
 * has its index at 67 and its descriptor at 148. read_params and read_descr first check that the
 * blocks and checked groups they read are good. ring_of only needs the bytes to be present.
 */
#include "servc/servc_reader.h"

#include <cmath>
#include <cstring>

#include "image/clock.h"

namespace t5::serv {
namespace {

constexpr uint32_t write_index_base = 64;
constexpr uint32_t write_index_size = 3;
constexpr uint32_t descr_base = 128;
constexpr uint32_t descr_size = 20;
constexpr uint32_t descr_checked = 18;  // bytes 0..17 carry the check

uint32_t descr_addr(int arc) { return descr_base + descr_size * static_cast<uint32_t>(arc - 1); }
uint32_t write_index_addr(int arc) { return write_index_base + write_index_size * static_cast<uint32_t>(arc - 1); }

// Caps a mode byte at its largest value: fold(5, 2) is 2 and fold(1, 2) is 1.
uint8_t fold(uint8_t mode, uint8_t last) { return mode < last ? mode : last; }

}  // namespace

float fixed_point(const uint8_t bytes[8])
{
    uint64_t v = 0;
    // Byte 7 is the most significant, so the bytes form a little-endian 64-bit value; byte 4 = 1
    // with the rest 0 gives 2^32, which scales to 1.0.
    for (int i = 7; i >= 0; --i)
        v = v << 8 | bytes[i];
    // the integer conversion rounds once; scaling by 2^-32 is exact
    return std::ldexp(static_cast<float>(v), -32);
}

float derived_p(uint8_t factor_code, float n1)
{
    double f = factor_code;
    // Codes 3..6 stand for the powers 4, 8, 16 and 32; every other code is used as its own number.
    // Code 4 with n1 = 10 gives 8 · 0.00424115 · 100 ≈ 3.393.
    switch (factor_code) {
    case 3: f = 4; break;
    case 4: f = 8; break;
    case 5: f = 16; break;
    case 6: f = 32; break;
    default: break;
    }
    return static_cast<float>(f * 0.00424115 * n1 * n1);
}

bool read_params(const memory_view &mem, t5_serv_params_rec &rec)
{
    if (!mem.block_good(0))
        return false;
    // Block 0 is good, so addresses 0..63 are all in the image.
    rec.format1 = mem.at(0);
    rec.format2 = mem.at(1);
    // Any other format still counts as read, but only the two format bytes are filled in and the
    // rest of rec is left as it was.
    if (rec.format1 != 1 || rec.format2 != 1)
        return true;
    uint8_t raw[16];
    mem.copy(2, 16, raw);
    rec.fixed1 = fixed_point(raw);
    rec.fixed2 = fixed_point(raw + 8);
    rec.bytes18_21 = mem.u32(18);
    const clock_fields c = decode_clock(mem.at(22), mem.at(23), mem.at(24), mem.at(25));
    rec.clock_time = c.time_of_day;
    rec.clock_month = c.month;
    rec.clock_day = c.day;
    const uint32_t n1_bits = mem.u32(26);
    // The four bytes hold the bit pattern of a float and are copied as they are, not converted as
    // a number.
    std::memcpy(&rec.n1, &n1_bits, sizeof rec.n1);
    rec.bytes30_33 = mem.u32(30);
    rec.mode_a = fold(mem.at(34), 2);
    rec.factor_code = mem.at(35);
    rec.percent = mem.at(36);
    rec.byte37 = mem.at(37);
    rec.mode_b = fold(mem.at(38), 2);
    rec.value39 = mem.u16(39);
    rec.mode_c = fold(mem.at(41), 3);
    rec.p = derived_p(rec.factor_code, rec.n1);
    // percent is a share of p: 50 with p = 3.393 gives q ≈ 1.697.
    rec.q = static_cast<float>(rec.percent * 0.01 * rec.p);
    return true;
}

bool read_descr(const memory_view &mem, int arc, t5_arcdescr &rec)
{
    if (!mem.block_good(1) || !mem.block_good(2))
        return false;
    const uint32_t d = descr_addr(arc);
    const uint32_t wi = write_index_addr(arc);
    // Only the first 18 descriptor bytes are checked, and the fields read (d+3 to d+16) all lie
    // inside them.
    if (!mem.group_good(d, descr_checked) || !mem.group_good(wi, write_index_size))
        return false;
    rec.writeindex = static_cast<int16_t>(mem.u16(wi));
    rec.period = static_cast<int32_t>(mem.u24(d + 3));
    rec.reclen = mem.at(d + 6);
    rec.reccount = mem.u16(d + 7);
    rec.datsel1 = mem.at(d + 11);
    rec.datsel2 = mem.at(d + 12);
    rec.datsel3 = mem.at(d + 13);
    rec.datsel4 = mem.at(d + 14);
    rec.startaddr = mem.u16(d + 15);
    return true;
}

std::optional<ring_layout> ring_of(const memory_view &mem, int arc)
{
    const uint32_t d = descr_addr(arc);
    const uint32_t wi = write_index_addr(arc);
    // Presence is enough here, so a layout is returned even when the bytes failed their check.
    if (!mem.present(d, descr_size) || !mem.present(wi, write_index_size))
        return std::nullopt;
    ring_layout r;
    r.reclen = mem.at(d + 6);
    r.count = mem.u16(d + 7);
    r.write_index = static_cast<int16_t>(mem.u16(wi));
    r.start = mem.u16(d + 15);
    return r;
}

}  // namespace t5::serv
