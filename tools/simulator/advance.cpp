// Time passing in a meter's memory.
#include "advance.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tsim {

namespace {

// tens_mask limits the bits taken for the tens digit, so flag bits are left out. With mask 3, the
// day byte 0xD5 gives 1 * 10 + 5 = 15, and bits 6..7 are ignored.
int from_bcd(uint8_t b, uint8_t tens_mask) { return (b & 0x0F) + 10 * ((b >> 4) & tens_mask); }
// v must be 0..99: 23 becomes 0x23.
uint8_t to_bcd(int v) { return static_cast<uint8_t>(((v / 10) << 4) | (v % 10)); }

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int month_days(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m is 1..12, and February has 29 days in a leap year.
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

// A moment of the meter's clock: the year is known only by its place in
// the leap cycle (the clock's bits 6..7 of the day byte).
struct moment {
    int year, month, day, hour, minute;
    // A mixed-radix number with room for 13 months, 32 days, 24 hours and 60 minutes. When the
    // fields are in range, a later moment has a larger key.
    int key() const { return (((year * 13 + month) * 32 + day) * 24 + hour) * 60 + minute; }
};

moment add_seconds(moment t, int64_t seconds)
{
    // Seconds are cut to whole minutes, and whole days are carried forward through months and
    // years. 23:30 plus 3600 gives 1470 minutes, which is one day and 00:30.
    int64_t minutes = t.minute + t.hour * 60 + seconds / 60;
    int64_t days = minutes / 1440;
    minutes %= 1440;
    t.hour = static_cast<int>(minutes / 60);
    t.minute = static_cast<int>(minutes % 60);
    for (; days > 0; --days) {
        if (++t.day > month_days(t.year, t.month)) {
            t.day = 1;
            if (++t.month > 12) {
                t.month = 1;
                ++t.year;
            }
        }
    }
    return t;
}

bool valid_record(const meter_image &img, uint32_t addr, int len)
{
    unsigned s = 0;
    for (int i = 0; i < len; ++i)
        s += img.get((addr + static_cast<uint32_t>(i)) & 0xFFFFu);
    // A record is whole when all its bytes, check byte included, sum to 0xFF modulo 256. Addresses
    // wrap at 64 KiB.
    return (s & 0xFF) == 0xFF;
}

}  // namespace

void advance_archives(meter_image &img, int n)
{
    // Only statd2 images advance, and a zero or negative n changes nothing, not even the seal.
    if (n <= 0 || img.fam().id != family_id::statd2)
        return;
    // The clock: minutes 21, hours 22, day 23 (year in the leap cycle in
    // bits 6..7), month 24, check 25.
    const uint8_t day_byte = img.get(23);
    // The year is 2024 plus the day byte's leap cycle place, so place 0 is a leap year and
    // February checks stay right.
    moment clock {2024 + (day_byte >> 6), from_bcd(img.get(24), 1), from_bcd(day_byte, 3), from_bcd(img.get(22), 3),
                  from_bcd(img.get(21), 0x0F)};
    moment newest = clock;
    bool moved = false;

    // Three archive descriptors of 16 bytes each, at 128, 144 and 160.
    for (uint32_t d = 128; d < 176; d += 16) {
        const int64_t period = img.get_le(d + 3, 3);
        const int len = img.get(d + 6);
        const uint32_t count = img.get_le(d + 7, 2);
        uint32_t w = img.get_le(d + 9, 2);
        const uint8_t sel1 = img.get(d + 11), sel2 = img.get(d + 12);
        const uint32_t start = img.get_le(d + 13, 2);
        // A descriptor with no usable layout, or with a write index outside the ring, leaves its
        // archive as it is.
        if (len < 2 || count == 0 || w >= count || period <= 0)
            continue;
        const auto slot = [&](uint32_t i) { return (start + i * static_cast<uint32_t>(len)) & 0xFFFFu; };
        // The newest record sits just before the write index: with w 0 and count 10 it is slot 9.
        const uint32_t last = (w + count - 1) % count;
        // When the newest record fails its check there is nothing to copy, so the archive is
        // skipped.
        if (!valid_record(img, slot(last), len))
            continue;
        std::vector<uint8_t> rec(static_cast<size_t>(len));
        for (int i = 0; i < len; ++i)
            rec[static_cast<size_t>(i)] = img.get((slot(last) + static_cast<uint32_t>(i)) & 0xFFFFu);
        // Field places in the order of the record layout.
        int p = 0;
        // Each present field takes the current offset, and p moves past it. With temperature and
        // volume only, temperature is at 0, volume at 2 and notes at 6.
        const int temp = (sel1 & datsel::temperature) ? (p += 2) - 2 : -1;
        const int flow = (sel1 & datsel::flow) ? (p += 4) - 4 : -1;
        const int steam = (sel1 & datsel::steam_flow) ? (p += 4) - 4 : -1;
        const int volume = (sel1 & datsel::volume) ? (p += 4) - 4 : -1;
        const int notes_at = p++;
        const int date = (sel1 & datsel::date) ? (p += 2) - 2 : -1;
        const int time = (sel2 & datsel::time) ? (p += 2) - 2 : -1;
        const int measurement = (sel2 & datsel::measurement) ? p++ : -1;
        const int abnormal = (sel2 & datsel::abnormal) ? p++ : -1;
        (void)temp, (void)flow, (void)steam;
        // p counts the bytes before the check byte, which must be the last byte of the record.
        if (p >= len)
            continue;  // the fields do not fit the record length
        // New records count from the clock, unless the newest record has a valid date and time of
        // its own.
        moment t = clock;
        if (date >= 0 && time >= 0) {
            t.day = from_bcd(rec[static_cast<size_t>(date)], 3);
            t.month = from_bcd(rec[static_cast<size_t>(date) + 1], 1);
            t.minute = from_bcd(rec[static_cast<size_t>(time)], 0x0F);
            t.hour = from_bcd(rec[static_cast<size_t>(time) + 1], 3);
            if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > month_days(t.year, t.month) || t.hour > 23 ||
                t.minute > 59)
                t = clock;
            else if (t.key() > clock.key())
                --t.year;  // the record was written before the clock's new year
        }
        for (int k = 0; k < n; ++k) {
            t = add_seconds(t, period);
            if (volume >= 0) {
                uint32_t v;
                std::memcpy(&v, rec.data() + volume, 4);
                // The volume grows by 1 plus one unit for every 600 seconds of the period: a
                // period of 3600 adds 7.
                v += 1 + static_cast<uint32_t>(period / 600);
                std::memcpy(rec.data() + volume, &v, 4);
            }
            // Only the low three bits of the notes byte are carried into a new record.
            rec[static_cast<size_t>(notes_at)] &= 0x07;
            if (date >= 0) {
                rec[static_cast<size_t>(date)] = to_bcd(t.day);
                rec[static_cast<size_t>(date) + 1] = to_bcd(t.month);
            }
            if (time >= 0) {
                rec[static_cast<size_t>(time)] = to_bcd(t.minute);
                rec[static_cast<size_t>(time) + 1] = to_bcd(t.hour);
            }
            if (measurement >= 0)
                ++rec[static_cast<size_t>(measurement)];
            if (abnormal >= 0)
                rec[static_cast<size_t>(abnormal)] = 0;
            // The check byte is recomputed over every byte before it, so valid_record accepts the
            // new record.
            rec.back() = check_for(sum8(rec.data(), rec.size() - 1));
            for (int i = 0; i < len; ++i)
                img.put((slot(w) + static_cast<uint32_t>(i)) & 0xFFFFu, rec[static_cast<size_t>(i)]);
            // The write index wraps round the ring, so the oldest record is overwritten first.
            w = (w + 1) % count;
        }
        // The new write index is stored, and the descriptor's check is recomputed over its 15
        // bytes.
        img.put_le(d + 9, w, 2);
        img.put_check(d, 15);
        // The clock moves to the latest record time reached in any archive that keeps both a date
        // and a time.
        if (date >= 0 && time >= 0 && t.key() > newest.key()) {
            newest = t;
            moved = true;
        }
    }
    if (moved) {
        img.put(21, to_bcd(newest.minute));
        img.put(22, to_bcd(newest.hour));
        // The year's place in the leap cycle goes back into bits 6..7 of the day byte.
        img.put(23, static_cast<uint8_t>(to_bcd(newest.day) | ((newest.year % 4) << 6)));
        img.put(24, to_bcd(newest.month));
        img.put_check(21, 4);
    }
    // Sealed after all writes, including when no archive changed.
    img.seal();
}

}  // namespace tsim
