/*
 * Carries out the meter's own side of the erase and configuration requests on a meter_image,
 * builds its current-values answer, and describes a descriptor block for the log. Erasing and
 * configuring branch on the family: statd2 keeps 16-byte descriptors from 128 and a clock from 21,
 * serv keeps 20-byte descriptors from 128, write-index words from 64 and a clock from 22, and stat
 * has one ring of 32-byte records. Both writers finish with seal, after every byte has been
 * changed. curvals_answer only reads the image.
 */
#include "meter_model.h"

#include <algorithm>

namespace tsim {
namespace {

// Three descriptors sit at 128, 144 and 160. Each ring's start (bytes 13-14) and size (the record
// count in bytes 7-8 times the record length in byte 6) are read before the write index in bytes
// 9-10 is zeroed, and put_check runs after that change.
void erase_statd2(meter_image &img)
{
    for (uint32_t d = 128; d < 176; d += 16) {
        const uint32_t start = img.get_le(d + 13, 2);
        // Example: a length of 16 and a count of 10 give 160 bytes. If the ring starts 64 bytes
        // below archive_area_start, only those 64 bytes are cleared here; the rest of the ring
        // falls inside the fill at the end.
        const uint32_t size = img.get_le(d + 7, 2) * img.get(d + 6);
        if (start < archive_area_start)  // a ring placed below the usual area goes too
            img.fill(start, std::min(start + size, archive_area_start), 0xFF);
        img.put_le(d + 9, 0, 2);
        img.put_check(d, 15);
    }
    // Rings at or above archive_area_start are cleared by this single fill up to the end of
    // memory, whatever their size.
    img.fill(archive_area_start, static_cast<uint32_t>(img.fam().memory_size()), 0xFF);
}

void erase_serv(meter_image &img)
{
    // The 2-byte words at 64, 67 and 70 are each followed by one check byte, which is why the step
    // is 3.
    for (uint32_t w = 64; w < 73; w += 3) {
        img.put_le(w, 0, 2);
        img.put_check(w, 2);
    }
    img.fill(archive_area_start, static_cast<uint32_t>(img.fam().memory_size()), 0xFF);
}

void erase_stat(meter_image &img)
{
    // The whole memory is cleared, header included, so set_header must come after the fill or it
    // would be wiped.
    img.fill(0, static_cast<uint32_t>(img.fam().memory_size()), 0xFF);
    img.set_header(0, 0x00, 0x01);  // next record: number 0 (address 256)
}

}  // namespace

void erase_archives(meter_image &img)
{
    switch (img.fam().id) {
    case family_id::statd2: erase_statd2(img); break;
    case family_id::serv: erase_serv(img); break;
    case family_id::stat: erase_stat(img); break;
    }
    // seal comes last, so it covers every byte the family's erase has just written.
    img.seal();
}

void apply_descriptor_block(meter_image &img, const std::array<uint8_t, 64> &block)
{
    // Entry a starts at byte 20*a. Byte 19 of the third entry would be block[59], the clock's
    // seconds, so it reads as 0 instead.
    auto entry = [&](int a, int i) -> uint8_t {
        const int at = 20 * a + i;
        return (a == 2 && i == 19) ? 0 : block[static_cast<std::size_t>(at)];
    };
    // block[59] is not stored by either family.
    const uint8_t minutes = block[60], hours = block[61], day = block[62], month = block[63];
    switch (img.fam().id) {
    case family_id::statd2:
        for (int a = 0; a < 3; ++a) {
            // Example: archive 2 (a = 1) lands at 144. Entry bytes 0-8 are copied straight and
            // bytes 11-12 keep their place. Entry bytes 15-16, the start, move to descriptor bytes
            // 13-14. Entry bytes 9-10, 13-14 and 17-19 are therefore not kept.
            const uint32_t d = 128 + 16 * static_cast<uint32_t>(a);
            for (int i = 0; i < 9; ++i)  // period twice, record length, record count
                img.put(d + static_cast<uint32_t>(i), entry(a, i));
            img.put_le(d + 9, 0, 2);
            img.put(d + 11, entry(a, 11));
            img.put(d + 12, entry(a, 12));
            img.put(d + 13, entry(a, 15));
            img.put(d + 14, entry(a, 16));
            img.put_check(d, 15);
        }
        // The statd2 clock stores minutes, hours, day and month at 21-24, with its own check over
        // those four bytes.
        img.put(21, minutes);
        img.put(22, hours);
        img.put(23, day);
        img.put(24, month);
        img.put_check(21, 4);
        break;
    case family_id::serv:
        for (int a = 0; a < 3; ++a) {
            // serv descriptors are 20 bytes apart and keep entry bytes 0-17 in place. Bytes 18-19
            // are zeroed, and the write index is kept apart in the word at 64+3a, as in
            // erase_serv.
            const uint32_t d = 128 + 20 * static_cast<uint32_t>(a);
            for (int i = 0; i < 18; ++i)
                img.put(d + static_cast<uint32_t>(i), entry(a, i));
            img.put(d + 18, 0);
            img.put(d + 19, 0);
            const uint32_t w = 64 + 3 * static_cast<uint32_t>(a);
            img.put_le(w, 0, 2);
            img.put_check(w, 2);
        }
        // The serv clock sits one byte higher than statd2's, at 22-25, and no check is written for
        // it here.
        img.put(22, minutes);
        img.put(23, hours);
        img.put(24, day);
        img.put(25, month);
        break;
    case family_id::stat:
        break;  // no configurable archives, no clock
    }
    // The stat branch writes nothing, so a stat image is only sealed.
    if (img.fam().id != family_id::stat)
        img.fill(archive_area_start, static_cast<uint32_t>(img.fam().memory_size()), 0xFF);
    img.seal();
}

std::vector<std::string> describe_descriptor_block(const std::array<uint8_t, 64> &block)
{
    // Offsets follow apply_descriptor_block: archive N's entry starts at 20*(N-1), and multi-byte
    // numbers are little-endian.
    auto at = [&](int i) -> uint32_t { return block[static_cast<std::size_t>(i)]; };
    auto hex = [](uint32_t b) {
        static const char digits[] = "0123456789abcdef";
        return std::string {digits[(b >> 4) & 15], digits[b & 15]};
    };
    // two keeps only the last two decimal digits, so 123 prints as 23.
    auto two = [](uint32_t v) { return std::string {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)}; };
    std::vector<std::string> lines;
    for (int a = 0; a < 3; ++a) {
        const int e = 20 * a;
        // An entry checks out when its first 18 bytes sum to 0xFF modulo 256. For example, 17 zero
        // bytes and one 0xFF give ok, while all zeros give bad.
        unsigned sum = 0;
        for (int i = 0; i < 18; ++i)
            sum += at(e + i);
        lines.push_back("descr-arc " + std::to_string(a + 1) +                                      //
                        " period " + std::to_string(at(e) | at(e + 1) << 8 | at(e + 2) << 16) +      //
                        " reclen " + std::to_string(at(e + 6)) +                                     //
                        " count " + std::to_string(at(e + 7) | at(e + 8) << 8) +                     //
                        " datsel " + hex(at(e + 11)) + " " + hex(at(e + 12)) + " " + hex(at(e + 13)) +  //
                        " start " + std::to_string(at(e + 15) | at(e + 16) << 8) +                   //
                        " check " + ((sum & 0xFF) == 0xFF ? "ok" : "bad"));
    }
    // Clock bytes are packed decimal: the low nibble holds the units and the masked high nibble
    // the tens. The day byte uses mask 3 because its top two bits hold the year mod 4, so 0x95
    // reads as day 15 with year-mod-4 2.
    auto packed = [](uint32_t b, uint32_t tens_mask) { return (b & 15) + 10 * ((b >> 4) & tens_mask); };
    lines.push_back("descr-clock " + two(packed(at(61), 15)) + ":" + two(packed(at(60), 15)) + ":" +
                    two(packed(at(59), 15)) + " " + two(packed(at(62), 3)) + "." + two(packed(at(63), 15)) +
                    " year-mod-4 " + std::to_string(at(62) >> 6));
    return lines;
}

std::vector<uint8_t> curvals_answer(const meter_image &img, int length)
{
    const family &f = img.fam();
    // Any length other than 26 gives the 22-byte form.
    std::vector<uint8_t> a(static_cast<std::size_t>(length == 26 ? 26 : 22), 0);
    a[0] = static_cast<uint8_t>(a.size());
    a[1] = f.curvals_id;
    // put writes the low n bytes of v, little-endian, from index at.
    auto put = [&](std::size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            a[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    uint32_t serial = 0;
    switch (f.id) {
    case family_id::statd2:
        put(2, img.get_le(0, 4), 4);                // volume counter
        put(6, img.get_le(5, 4), 4);                // operating seconds
        // Whole hours of the seconds counter, rounded down: 7199 seconds give 1.
        put(10, img.get_le(5, 4) / 3600, 4);        // operating hours
        a[14] = img.get(10);                        // volume exponent code
        put(15, img.get_le(18, 2), 2);              // steam temperature, tenths
        put(17, img.get_le(32, 2), 2);
        a[19] = img.get(12);                        // second code byte
        a[20] = img.get(26) & 1;                    // medium
        serial = img.get_le(32, 3);
        break;
    case family_id::serv:
        // serv leaves bytes 15-16 at zero.
        put(2, img.get_le(6, 4), 4);
        put(6, img.get_le(14, 4), 4);
        put(10, img.get_le(18, 4), 4);
        a[14] = img.get(35);
        put(17, img.get_le(39, 2), 2);
        a[19] = img.get(37);
        a[20] = img.get(34) == 1 ? 1 : 0;
        serial = img.get_le(18, 3);
        break;
    case family_id::stat: {
        // the newest record
        const uint8_t *b0 = img.block(0);
        // w comes from bytes 1-2 of block 0. n counts 32-byte steps from 256 to w, and r steps one
        // slot back, wrapping over 960 slots. Example: w = 416 gives n = 5 and r = 4; w at or
        // below 256 gives r = 959.
        const uint32_t w = static_cast<uint32_t>(b0[1] | (b0[2] << 8));
        const uint32_t n = w < 256 ? 0 : (w - 256) / 32;
        const uint32_t r = (n + 959) % 960;
        put(2, img.get_le(32 * r, 4), 4);
        put(6, img.get_le(32 * r + 4, 4), 4);
        a[14] = img.get(32 * r + 8);
        put(15, img.get_le(32 * r + 9, 2), 2);
        put(17, img.get_le(32 * r + 11, 2), 2);
        a[19] = img.get(32 * r + 13);
        a[20] = img.get(32 * r + 14) == 1 ? 1 : 0;
        serial = img.get_le(32 * r + 4, 3);
        break;
    }
    }
    // The check covers bytes 0-20, length and identifier included, so it must come after every
    // value byte is set.
    a[21] = check_for(sum8(a.data(), 21));
    if (a.size() == 26) {
        // The 26-byte form adds the 24-bit serial at 22-24, with a check over just those three
        // bytes.
        put(22, serial & 0xFFFFFF, 3);
        a[25] = check_for(sum8(a.data() + 22, 3));
    }
    return a;
}

}  // namespace tsim
