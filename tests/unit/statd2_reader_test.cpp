// stat_d2 readers on fixture images: parameter groups, clock, descriptors,
// ring counting and record fetching, hostile descriptors, serial numbers,
// current values and the refusal of foreign data sets.
#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "unit/reader_image.h"

namespace {

using readers_test::curvals_answer;
using readers_test::held_set;
using readers_test::image_builder;
using readers_test::spoil_block;

// E is the statd2 engine that every image builder and data set in this file is built on, so all
// images here share its block layout and memory size.
const t5::tcom_pribor_envir &E = t5::statd2_engine();

// The parameter block of one meter: counter 123456, 10000 s, exponent 1,
// code 5A hex, 129.8 degrees, 13:45 on 9 December, water and steam.
void put_params(image_builder &b)
{
    // Multi-byte values are little-endian: 0x40, 0xE2, 0x01 is 0x01E240 = 123456 and 0x10, 0x27 is
    // 0x2710 = 10000, which are the values expect_params looks for. The spoiled addresses 4, 9,
    // 11, 13, 20, 25 and 27 in the first test are the bytes right after each group's data, so
    // those bytes act as the group checks.
    b.put_group(0, {0x40, 0xE2, 0x01, 0x00});
    b.put_group(5, {0x10, 0x27, 0x00, 0x00});
    b.put_group(10, {0x01});
    b.put_group(12, {0x5A});
    b.put(14, {1, 2, 3, 4});
    // 0x05, 0x12 read as 0x0512 = 1298, divided by ten gives the 129.8 degrees expected for
    // steam_temp.
    b.put_group(18, {0x12, 0x05});
    // Minutes, hours, day and month in packed decimal: 0x45 is minute 45 and 0x13 is hour 13. 0xC9
    // gives day 9 because bits 6..7 are ignored, as the clock test shows. 0x12 is month 12.
    b.put_group(21, {0x45, 0x13, 0xC9, 0x12});
    b.put_group(26, {0x03});
}

// Each field holds a value these images never produce, so expect_params can tell a field that was
// left alone from one that was filled. steam false is the opposite of the true that the medium
// byte 0x03 yields.
const t5_params_rec sentinel_params {0xAAAAAAAA, 0xBBBBBBBB, 0xCC, 0xDD, -7.5f, false, 7.0, 77, 88};

// Field k of the record (in filling order) as good values or as sentinel.
void expect_params(const t5_params_rec &r, int filled, const std::string &what)
{
    SCOPED_TRACE(what);
    const t5_params_rec &s = sentinel_params;
    // filled counts groups in put_params order, and field k is expected filled only when filled >
    // k. So 0 checks that nothing was touched and 7 checks that everything was.
    EXPECT_EQ(r.volume_counter, filled > 0 ? 123456u : s.volume_counter);
    EXPECT_EQ(r.work_seconds, filled > 1 ? 10000u : s.work_seconds);
    EXPECT_EQ(r.volume_exp, filled > 2 ? 1 : s.volume_exp);
    EXPECT_EQ(r.code2, filled > 3 ? 0x5A : s.code2);
    EXPECT_FLOAT_EQ(r.steam_temp, filled > 4 ? 129.8f : s.steam_temp);
    // 13:45 becomes a day fraction, 13/24 + 45/1440 ≈ 0.5729. Time, month and day come from one
    // group, so all three share the threshold 5.
    EXPECT_DOUBLE_EQ(r.clock_time, filled > 5 ? 13 / 24.0 + 45 / 1440.0 : s.clock_time);
    EXPECT_EQ(r.clock_month, filled > 5 ? 12 : s.clock_month);
    EXPECT_EQ(r.clock_day, filled > 5 ? 9 : s.clock_day);
    EXPECT_EQ(r.steam, filled > 6 ? true : s.steam);
}

TEST(Statd2Params, GroupsFillInOrderUntilTheFirstFailedCheck)
{
    // check byte spoiled -> groups filled (stored before their check; the
    // medium only after its check)
    struct { int check_addr; int filled; } cases[] = {
        {-1, 7}, {4, 1}, {9, 2}, {11, 3}, {13, 4}, {20, 5}, {25, 6}, {27, 6},
    };
    // For each case the byte at check_addr is flipped, and -1 leaves every check good. Spoiling
    // 13, the check of code2, still fills 4 fields, code2 included, because each group is stored
    // before its check is looked at. The medium is the exception: with its check at 27 bad, steam
    // keeps the sentinel and the count stays 6.
    for (auto c : cases) {
        image_builder b(E);
        put_params(b);
        if (c.check_addr >= 0)
            b.at(c.check_addr) ^= 0x10;
        held_set s(t5::kind_archive, E, b.sealed());  // block 0 itself stays good
        t5_params_rec r = sentinel_params;
        // ok starts opposite to the expected result, so the assertion proves the reader wrote it.
        // The call itself still returns true on a good handle when a check fails.
        bool ok = c.check_addr >= 0;
        ASSERT_TRUE(t5statd2_getparams(s.handle, &r, &ok));
        EXPECT_EQ(ok, c.check_addr < 0) << "check at " << c.check_addr;
        expect_params(r, c.filled, "check at " + std::to_string(c.check_addr));
    }
}

TEST(Statd2Params, BadBlockZeroGivesOkFalseAndNothingFilled)
{
    image_builder b(E);
    put_params(b);
    auto img = b.sealed();
    // Spoiling block 0 after sealing makes the reader reject the whole parameter block. It reports
    // ok false and fills no field at all, unlike a failed group check, which keeps the groups
    // before it.
    spoil_block(img, E, 0);
    held_set s(t5::kind_archive, E, img);
    t5_params_rec r = sentinel_params;
    bool ok = true;
    EXPECT_TRUE(t5statd2_getparams(s.handle, &r, &ok));
    EXPECT_FALSE(ok);
    expect_params(r, 0, "bad block 0");
}

TEST(Statd2Params, ClockBytesDecodeAsPackedDecimal)
{
    // Each case writes its own clock group over the one from put_params. time is hours/24 +
    // minutes/1440, so 0x23 and 0x59 give 23/24 + 59/1440. -1.0 marks a time the reader rejects
    // while it still fills month and day.
    struct { uint8_t mi, h, d, mo; double time; uint16_t month, day; } cases[] = {
        {0x00, 0x00, 0x01, 0x01, 0.0, 1, 1},
        {0x59, 0x23, 0x31, 0x12, 23 / 24.0 + 59 / 1440.0, 12, 31},
        {0x60, 0x10, 0x15, 0x07, -1.0, 7, 15},               // minutes 60: no time, date still filled
        {0x30, 0x24, 0x02, 0x03, -1.0, 3, 2},                // hours 24
        {0x5A, 0x01, 0x02, 0x03, -1.0, 3, 2},                // units nibble 10 makes minute 60
        {0x15, 0xC5, 0xC9, 0x03, 5 / 24.0 + 15 / 1440.0, 3, 9},  // bits 6..7 of hours and day ignored
        {0x00, 0x12, 0xF9, 0xF1, 0.5, 11, 39},               // month keeps bit 4 only, day bits 4..5
    };
    for (auto c : cases) {
        image_builder b(E);
        put_params(b);
        // The clock group is rewritten through put_group, so its check stays right and ok is
        // expected true. Only the decoding is under test.
        b.put_group(21, {c.mi, c.h, c.d, c.mo});
        held_set s(t5::kind_archive, E, b.sealed());
        t5_params_rec r {};
        bool ok = false;
        ASSERT_TRUE(t5statd2_getparams(s.handle, &r, &ok));
        EXPECT_TRUE(ok);
        EXPECT_DOUBLE_EQ(r.clock_time, c.time) << std::hex << int(c.mi) << " " << int(c.h);
        EXPECT_EQ(r.clock_month, c.month) << std::hex << int(c.mo);
        EXPECT_EQ(r.clock_day, c.day) << std::hex << int(c.d);
    }
}

TEST(Statd2Params, MediumIsBitZeroOnly)
{
    // 0x02 gives false and 0xFF gives true, so the result follows bit 0 alone, not whether the
    // byte is nonzero.
    struct { uint8_t byte; bool steam; } cases[] = {{0x00, false}, {0x01, true}, {0x02, false}, {0xFF, true}};
    for (auto c : cases) {
        image_builder b(E);
        put_params(b);
        b.put_group(26, {c.byte});
        held_set s(t5::kind_archive, E, b.sealed());
        t5_params_rec r = sentinel_params;
        // steam starts opposite to the expected value, so a reader that left the field alone would
        // fail the comparison.
        r.steam = !c.steam;
        bool ok = false;
        ASSERT_TRUE(t5statd2_getparams(s.handle, &r, &ok));
        EXPECT_TRUE(ok);
        EXPECT_EQ(r.steam, c.steam) << int(c.byte);
    }
}

// Raw descriptor fields in their stored widths. put_descr writes only the low 24 bits of period,
// and the reader returns ds1 and ds2 as datsel1 and datsel2.
struct descr_bytes {
    uint32_t period;
    uint8_t reclen;
    uint16_t count;
    uint16_t windex;
    uint8_t ds1, ds2;
    uint16_t start;
};

void put_descr(image_builder &b, int arc, const descr_bytes &d)
{
    // Archive arc's descriptor sits at 128 + 16*(arc-1), giving 128, 144 and 160. It holds three
    // filler bytes, then period (3 bytes), reclen, count (2), write index (2), the two selector
    // bytes and start (2), all little-endian: 15 bytes. Offset 15 is the check byte that the
    // bad-check test flips.
    const uint32_t a = 128 + 16 * static_cast<uint32_t>(arc - 1);
    b.put_group(a, {0x11, 0x22, 0x33, uint8_t(d.period), uint8_t(d.period >> 8), uint8_t(d.period >> 16), d.reclen,
                    uint8_t(d.count), uint8_t(d.count >> 8), uint8_t(d.windex), uint8_t(d.windex >> 8), d.ds1, d.ds2,
                    uint8_t(d.start), uint8_t(d.start >> 8)});
}

// Edge values. Archive 2 has the largest 24-bit period and write index 0xFFFF. Archive 3 has a
// zero count, reclen 255 and write index 0x8000. Together they exercise the width and signedness
// of each field.
const descr_bytes three_descr[3] = {
    {3600, 32, 1000, 17, 0x0F, 0x03, 256},
    {0xABCDEF, 12, 65535, 0xFFFF, 0xAA, 0x55, 0x8000},
    {60, 255, 0, 0x8000, 0xFF, 0x00, 0xFFC0},
};

image_builder descr_image()
{
    image_builder b(E);
    for (int arc = 1; arc <= 3; ++arc)
        put_descr(b, arc, three_descr[arc - 1]);
    return b;
}

// Every field differs from every expected value, so a failed or refused call that left the record
// alone shows up in same().
const t5_arcdescr sentinel_descr {-5, -6, 7, -8, 9, 10, 11, 12, 13};

bool same(const t5_arcdescr &a, const t5_arcdescr &b)
{
    // All nine fields are compared, datsel3 and datsel4 included.
    return a.period == b.period && a.reccount == b.reccount && a.reclen == b.reclen && a.writeindex == b.writeindex &&
           a.datsel1 == b.datsel1 && a.datsel2 == b.datsel2 && a.datsel3 == b.datsel3 && a.datsel4 == b.datsel4 &&
           a.startaddr == b.startaddr;
}

TEST(Statd2Descr, FieldsOfAllThreeArchives)
{
    held_set s(t5::kind_archive, E, descr_image().sealed());
    // writeindex comes back signed: 0xFFFF reads as -1 and 0x8000 as -32768. datsel3 and datsel4
    // have no bytes in the descriptor, and the expected 0 replaces the sentinel's 11 and 12, so
    // the reader writes them.
    const t5_arcdescr expect[3] = {
        {3600, 1000, 32, 17, 0x0F, 0x03, 0, 0, 256},
        {0xABCDEF, 65535, 12, -1, 0xAA, 0x55, 0, 0, 0x8000},
        {60, 0, 255, -32768, 0xFF, 0x00, 0, 0, 0xFFC0},
    };
    for (uint8_t arc = 1; arc <= 3; ++arc) {
        t5_arcdescr d = sentinel_descr;
        bool ok = false;
        ASSERT_TRUE(t5statd2_getarcdescr(s.handle, &d, arc, &ok));
        EXPECT_TRUE(ok) << int(arc);
        const t5_arcdescr &x = expect[arc - 1];
        EXPECT_EQ(d.period, x.period);
        EXPECT_EQ(d.reccount, x.reccount);
        EXPECT_EQ(d.reclen, x.reclen);
        EXPECT_EQ(d.writeindex, x.writeindex);
        EXPECT_EQ(d.datsel1, x.datsel1);
        EXPECT_EQ(d.datsel2, x.datsel2);
        EXPECT_EQ(d.datsel3, 0);
        EXPECT_EQ(d.datsel4, 0);
        EXPECT_EQ(d.startaddr, x.startaddr);
    }
}

TEST(Statd2Descr, BadBlocksAndBadChecksGiveOkFalseAndLeaveTheRecord)
{
    // Spoiling block 4 or block 5 fails all three descriptors, so the reader needs both blocks
    // good whichever archive is asked. A flipped descriptor check fails only its own archive.
    struct { const char *what; int spoil_block; int spoil_arc; bool ok[3]; } cases[] = {
        {"block 4", 4, 0, {false, false, false}},
        {"block 5", 5, 0, {false, false, false}},
        {"descriptor 2", -1, 2, {true, false, true}},
        {"descriptor 3", -1, 3, {true, true, false}},
    };
    for (auto c : cases) {
        image_builder b = descr_image();
        if (c.spoil_arc)
            b.at(128 + 16 * (c.spoil_arc - 1) + 15) ^= 0x01;
        auto img = b.sealed();
        if (c.spoil_block >= 0)
            spoil_block(img, E, c.spoil_block);
        held_set s(t5::kind_archive, E, img);
        for (uint8_t arc = 1; arc <= 3; ++arc) {
            t5_arcdescr d = sentinel_descr;
            // ok starts opposite to the expected outcome, so every reported value is shown to be
            // written. A failed descriptor must leave the record equal to the sentinel.
            bool ok = !c.ok[arc - 1];
            ASSERT_TRUE(t5statd2_getarcdescr(s.handle, &d, arc, &ok));
            EXPECT_EQ(ok, c.ok[arc - 1]) << c.what << " archive " << int(arc);
            if (!ok)
                EXPECT_TRUE(same(d, sentinel_descr)) << c.what << " archive " << int(arc);
        }
    }
}

// Archive 1 of N slots of L bytes at S, write index w; the listed slots hold
// valid records whose first two bytes name the slot.
struct ring_case {
    const char *what;
    uint16_t n, w, len, start;
    std::vector<int> valid;
    // used is the count getusedrecs must report. index_slot pairs a record index with the slot
    // whose bytes that index must return.
    int32_t used;
    std::vector<std::pair<int32_t, int>> index_slot;
};

// Slot addresses are cut to 16 bits. A ring at 0xFFE0 with 32-byte slots puts slot 1 at 0x10000 &
// 0xFFFF = 0.
uint32_t slot_addr(const ring_case &c, int slot) { return (c.start + slot * c.len) & 0xFFFF; }

image_builder ring_image(const ring_case &c)
{
    image_builder b(E);
    // Archive 1 gets period 3600, datsel1 1 and datsel2 0. reclen is cut to a byte, and c.w goes
    // in as raw 16 bits, so 0xFFFD is stored as-is and read as -3.
    put_descr(b, 1, {3600, uint8_t(c.len), c.n, c.w, 1, 0, c.start});
    for (int slot : c.valid) {
        const uint32_t a = slot_addr(c, slot);
        b.put_record(a, c.len, 0x10);
        // Records of two bytes or less cannot carry the slot number. Longer ones have their first
        // two bytes replaced, and the group call after that keeps the record passing its check.
        if (c.len > 2) {
            b.put(a, {uint8_t(slot), uint8_t(slot >> 8)});
            b.fix_group(a, c.len);
        }
    }
    return b;
}

std::vector<int> range(int from, int to)
{
    std::vector<int> v;
    for (int i = from; i < to; ++i)
        v.push_back(i);
    return v;
}

const std::vector<ring_case> &ring_cases()
{
    // Counting walks back from slot w-1 while slots are valid, and index 0 is the oldest slot of
    // that run. In "wrapped run" (n 10, w 2), slots 1, 0, 9, 8, 7 are valid and 6 is not, so used
    // is 5 and index 0 is slot 7. In "gap stops the count", slots 5, 4, 3 are valid and 2 is
    // missing, which gives 3. A full ring of 10 with w 4 has slot 4 as oldest. In "newest record
    // crosses the memory end", slot 7 at 0x7FF0 runs past 0x8000, so nothing counts.
    static const std::vector<ring_case> cases = {
        {"erased", 100, 0, 32, 256, {}, 0, {}},
        {"filled once", 50, 0, 32, 256, range(0, 50), 50, {{0, 0}, {1, 1}, {49, 49}}},
        {"three before w", 100, 5, 32, 256, {2, 3, 4}, 3, {{0, 2}, {1, 3}, {2, 4}}},
        {"wrapped run", 10, 2, 32, 256, {7, 8, 9, 0, 1}, 5, {{0, 7}, {3, 0}, {4, 1}}},
        {"full, w in the middle", 10, 4, 32, 256, range(0, 10), 10, {{0, 4}, {5, 9}, {6, 0}, {9, 3}}},
        {"gap stops the count", 10, 6, 32, 256, {0, 1, 3, 4, 5}, 3, {{0, 3}, {2, 5}}},
        {"records across blocks", 20, 7, 24, 264, range(0, 20), 20, {{0, 7}, {12, 19}, {13, 0}}},
        {"one-byte records of erased memory", 8, 3, 1, 256, {}, 8, {}},
        {"zero-length records", 8, 3, 0, 256, {}, 0, {}},
        {"no slots", 0, 0, 32, 256, {}, 0, {}},
        {"negative write index", 10, 0xFFFD, 32, 256, {4, 5, 6}, 3, {{0, 4}, {2, 6}}},
        {"write index beyond the ring", 4, 6, 32, 256, {4, 5}, 2, {}},
        {"ring ends exactly at the memory end", 8, 0, 32, 0x7F00, range(0, 8), 8, {{0, 0}, {7, 7}}},
        {"newest record crosses the memory end", 8, 0, 32, 0x7F10, range(0, 7), 0, {}},
        {"start beyond the memory", 4, 0, 32, 0x9000, {}, 0, {}},
        {"slot addresses wrap to 0", 4, 2, 32, 0xFFE0, {1}, 1, {{0, 1}}},
    };
    return cases;
}

TEST(Statd2Ring, CountsAndRecordIndexesFollowTheWriteIndex)
{
    for (const ring_case &c : ring_cases()) {
        SCOPED_TRACE(c.what);
        image_builder b = ring_image(c);
        held_set s(t5::kind_archive, E, b.sealed());
        int32_t used = -9;
        ASSERT_TRUE(t5statd2_getusedrecs(s.handle, &used, 1));
        EXPECT_EQ(used, c.used);
        for (auto [index, slot] : c.index_slot) {
            uint8_t buf[32];
            // buf is filled with 0xEE first so stale bytes are not taken for copied ones. Only
            // c.len bytes are compared against the slot.
            std::memset(buf, 0xEE, sizeof buf);
            bool ok = false;
            ASSERT_TRUE(t5statd2_getarcrec(s.handle, index, buf, 32, 1, &ok));
            EXPECT_TRUE(ok) << "index " << index;
            for (uint32_t i = 0; i < c.len; ++i)
                ASSERT_EQ(buf[i], b.at(slot_addr(c, slot) + i)) << "index " << index << " byte " << i;
        }
        // with a write index inside the ring, every index inside the count
        // is a valid record
        const int16_t w = static_cast<int16_t>(c.w);
        for (int32_t j = 0; w >= 0 && w < c.n && j < used; ++j) {
            bool ok = false;
            uint8_t buf[32];
            ASSERT_TRUE(t5statd2_getarcrec(s.handle, j, buf, 32, 1, &ok));
            EXPECT_TRUE(ok) << "index " << j;
        }
    }
}

TEST(Statd2Ring, KeptCountGivesTheSameResultsAsCountingOnEveryCall)
{
    for (const ring_case &c : ring_cases()) {
        SCOPED_TRACE(c.what);
        held_set s(t5::kind_archive, E, ring_image(c).sealed());
        for (int32_t j = -3; j < c.used + 3; ++j) {
            uint8_t kept[32], fresh[32];
            std::memset(kept, 0xEE, sizeof kept);
            std::memset(fresh, 0xEE, sizeof fresh);
            bool ok_kept = false, ok_fresh = true;
            t5statd2_getarcrec(s.handle, j, kept, 32, 1, &ok_kept);
            // Setting all three kept counts to -1 makes the second call count the ring again. Both
            // calls must agree for every index from -3 to used+2, including the ones outside the
            // count.
            s.set().used_recs = {-1, -1, -1};
            t5statd2_getarcrec(s.handle, j, fresh, 32, 1, &ok_fresh);
            EXPECT_EQ(ok_kept, ok_fresh) << "index " << j;
            EXPECT_EQ(0, std::memcmp(kept, fresh, sizeof kept)) << "index " << j;
        }
    }
}

// Records beyond the damage: archive 1 of N slots at 256, write index w;
// the listed slots hold valid records naming their slot. used is the count
// that stays as it was, beyond the run older than the damaged slot, and
// index_slot where beyond indexes read from.
struct beyond_case {
    const char *what;
    uint16_t n, w;
    std::vector<int> valid;
    // beyond counts the run that starts just past the first damaged slot and ends at an invalid
    // slot or at the write index.
    int32_t used, beyond;
    std::vector<std::pair<int32_t, int>> index_slot;
};

std::vector<int> all_but(int n, std::initializer_list<int> damaged)
{
    // Slots 0..n-1 minus the damaged ones, so all_but(10, {9}) is 0..8.
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
        if (std::find(damaged.begin(), damaged.end(), i) == damaged.end())
            v.push_back(i);
    return v;
}

TEST(Statd2Beyond, RecordsOlderThanTheDamageAreCountedAndReadOldestFirst)
{
    // "full ring, damage in the middle": n 10, w 4, slot 9 bad. Walking back from 3 finds 3, 2, 1,
    // 0, so used is 4. Past slot 9 the run is 8, 7, 6, 5, 4 and stops at w, so beyond is 5, read
    // oldest first: index 0 is slot 4 and index 4 is slot 8. In "ring not full" the run past 12
    // goes 11..0 and stops at erased slot 99, giving 12.
    const beyond_case cases[] = {
        {"full ring, damage in the middle", 10, 4, all_but(10, {9}), 4, 5, {{0, 4}, {2, 6}, {4, 8}}},
        {"ring not full: erased memory ends the run", 100, 20, all_but(20, {12}), 7, 12, {{0, 0}, {11, 11}}},
        {"newest record damaged", 10, 5, {0, 1, 2, 3}, 0, 4, {{0, 0}, {3, 3}}},
        {"run wraps below slot 0", 10, 2, all_but(10, {8}), 3, 6, {{0, 2}, {5, 7}}},
        {"a second damaged record ends the run", 20, 10, all_but(10, {7, 3}), 2, 3, {{0, 4}, {2, 6}}},
        {"damaged record is the oldest slot", 10, 0, all_but(10, {0}), 9, 0, {}},
        {"no damage", 10, 4, all_but(10, {}), 10, 0, {}},
        {"erased", 10, 4, {}, 0, 0, {}},
    };
    for (const beyond_case &c : cases) {
        SCOPED_TRACE(c.what);
        const ring_case ring {c.what, c.n, c.w, 32, 256, c.valid, c.used, {}};
        image_builder b = ring_image(ring);
        held_set s(t5::kind_archive, E, b.sealed());
        int32_t used = -9, beyond = -9;
        // beyond is asked before used, so its count cannot rely on a used count kept from an
        // earlier call.
        ASSERT_TRUE(t5statd2_getbeyondrecs(s.handle, &beyond, 1));
        ASSERT_TRUE(t5statd2_getusedrecs(s.handle, &used, 1));
        EXPECT_EQ(used, c.used);
        EXPECT_EQ(beyond, c.beyond);
        for (auto [index, slot] : c.index_slot) {
            uint8_t buf[32];
            bool ok = false;
            ASSERT_TRUE(t5statd2_getbeyondrec(s.handle, index, buf, 32, 1, &ok));
            EXPECT_TRUE(ok) << "index " << index;
            EXPECT_EQ(0, std::memcmp(buf, &b.at(slot_addr(ring, slot)), 32)) << "index " << index;
        }
        // every index inside the count is a valid record; outside it nothing
        // is read; the kept counts give what fresh counts give
        for (int32_t j = -2; j < beyond + 2; ++j) {
            uint8_t kept[32], fresh[32];
            std::memset(kept, 0xEE, sizeof kept);
            std::memset(fresh, 0xEE, sizeof fresh);
            bool ok_kept = false, ok_fresh = true;
            ASSERT_TRUE(t5statd2_getbeyondrec(s.handle, j, kept, 32, 1, &ok_kept));
            // Both kept counts are dropped, so the fresh call rebuilds whatever getbeyondrec takes
            // from either count.
            s.set().used_recs = {-1, -1, -1};
            s.set().beyond_recs = {-1, -1, -1};
            ASSERT_TRUE(t5statd2_getbeyondrec(s.handle, j, fresh, 32, 1, &ok_fresh));
            EXPECT_EQ(ok_kept, j >= 0 && j < beyond) << "index " << j;
            EXPECT_EQ(ok_kept, ok_fresh) << "index " << j;
            EXPECT_EQ(0, std::memcmp(kept, fresh, sizeof kept)) << "index " << j;
            if (!ok_kept)
                EXPECT_EQ(kept[0], 0xEE) << "index " << j;
        }
    }
}

TEST(Statd2Beyond, RefusedLikeTheOtherRingReaders)
{
    held_set curvals(t5::kind_curvals, E, std::vector<uint8_t>(100, 0));
    held_set serv(t5::kind_archive, t5::serv_engine(), std::vector<uint8_t>(36864, 0xFF));
    held_set statd2(t5::kind_archive, E, ring_image({"", 10, 4, 32, 256, all_but(10, {9}), 4, {}}).sealed());
    // Each pair must be refused: a current-values set, a serv-family archive, handle 101, and
    // archive numbers 0 and 4 on a good statd2 set. A refusal returns false and leaves count, ok
    // and buf as they were.
    const std::pair<uint8_t, uint8_t> refused[] = {
        {curvals.handle, 1}, {serv.handle, 1}, {uint8_t(101), 1}, {statd2.handle, 0}, {statd2.handle, 4}};
    for (auto [handle, arc] : refused) {
        int32_t count = -7;
        uint8_t buf[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        bool ok = true;
        EXPECT_FALSE(t5statd2_getbeyondrecs(handle, &count, arc));
        EXPECT_FALSE(t5statd2_getbeyondrec(handle, 0, buf, 4, arc, &ok));
        EXPECT_EQ(count, -7);
        EXPECT_TRUE(ok);
        EXPECT_EQ(buf[0], 0xEE);
    }
}

TEST(Statd2Ring, NewImageIsCountedAfresh)
{
    const ring_case three {"three", 100, 5, 32, 256, {2, 3, 4}, 3, {}};
    const ring_case five {"five", 100, 5, 32, 256, {0, 1, 2, 3, 4}, 5, {}};
    held_set s(t5::kind_archive, E, ring_image(three).sealed());
    int32_t used = 0;
    ASSERT_TRUE(t5statd2_getusedrecs(s.handle, &used, 1));
    EXPECT_EQ(used, 3);
    // replace_image must discard the count kept for the first image. The new image has slots 0..4
    // valid, so the count becomes 5, not the 3 kept before.
    s.set().replace_image(ring_image(five).sealed());
    ASSERT_TRUE(t5statd2_getusedrecs(s.handle, &used, 1));
    EXPECT_EQ(used, 5);
    uint8_t buf[32];
    bool ok = false;
    ASSERT_TRUE(t5statd2_getarcrec(s.handle, 0, buf, 32, 1, &ok));
    EXPECT_TRUE(ok);
    // ring_image writes the slot number into the first two bytes, so byte 0 names the slot that
    // was read.
    EXPECT_EQ(buf[0], 0);  // slot 0 is now the oldest
}

TEST(Statd2Ring, ArchivesAreCountedSeparately)
{
    image_builder b(E);
    // The three archives are laid end to end, with different lengths and write indexes. Archive 1
    // (w 3, slots 0..2) gives 3. Archive 2 (w 0, all 10 slots) gives 10. Archive 3 (w 2) gives 1:
    // its slot 1 at 744 is valid and slot 0 was never written.
    put_descr(b, 1, {60, 32, 10, 3, 1, 0, 256});
    put_descr(b, 2, {60, 16, 10, 0, 1, 0, 576});
    put_descr(b, 3, {60, 8, 4, 2, 1, 0, 736});
    for (int i = 0; i < 3; ++i)
        b.put_record(256 + 32 * i, 32, 1);
    for (int i = 0; i < 10; ++i)
        b.put_record(576 + 16 * i, 16, 2);
    b.put_record(736 + 8, 8, 3);
    held_set s(t5::kind_archive, E, b.sealed());
    const int32_t expect[3] = {3, 10, 1};
    for (uint8_t arc = 1; arc <= 3; ++arc) {
        int32_t used = -1;
        ASSERT_TRUE(t5statd2_getusedrecs(s.handle, &used, arc));
        EXPECT_EQ(used, expect[arc - 1]) << int(arc);
    }
}

TEST(Statd2Ring, BufferSizeCutsTheCopyButNotTheCheck)
{
    // record of 10 bytes; a second archive holds a record with a bad check
    image_builder b(E);
    put_descr(b, 1, {60, 10, 5, 1, 1, 0, 256});
    put_descr(b, 2, {60, 10, 5, 1, 1, 0, 320});
    b.put_record(256, 10, 0x20);
    b.put_record(320, 10, 0x20);
    // A data byte is flipped after put_record, so archive 2's slot 0 fails its own check while
    // sealing keeps the blocks good.
    b.at(320 + 3) ^= 0x01;
    held_set s(t5::kind_archive, E, b.sealed());
    // size is the room the caller gives. The copy is min(size, 10) bytes, and nothing is copied
    // for 0 or a negative size, while ok still reflects the check of the whole record. Archive 2's
    // bad record is copied as well, and only ok false reports the damage.
    struct { int32_t size; uint32_t copied; } cases[] = {{32, 10}, {10, 10}, {9, 9}, {1, 1}, {0, 0}, {-5, 0}};
    for (uint8_t arc = 1; arc <= 2; ++arc) {
        for (auto c : cases) {
            uint8_t buf[32];
            std::memset(buf, 0xEE, sizeof buf);
            // ok starts opposite to the expected outcome so that each call is shown to set it.
            bool ok = arc != 1;
            // archive 2 counts 0 valid records, so its slot 0 is index -1
            const int32_t index = arc == 1 ? 0 : -1;
            ASSERT_TRUE(t5statd2_getarcrec(s.handle, index, buf, c.size, arc, &ok));
            EXPECT_EQ(ok, arc == 1) << "size " << c.size;
            const uint32_t base = arc == 1 ? 256 : 320;
            for (uint32_t i = 0; i < 32; ++i) {
                const uint8_t want = i < c.copied ? b.at(base + i) : 0xEE;
                ASSERT_EQ(buf[i], want) << "archive " << int(arc) << " size " << c.size << " byte " << i;
            }
        }
    }
    bool ok = true;
    // With no buffer the record is still checked and ok reported, and nothing is written.
    EXPECT_TRUE(t5statd2_getarcrec(s.handle, 0, nullptr, 32, 1, &ok));  // no buffer: nothing copied
    EXPECT_TRUE(ok);
}

TEST(Statd2Ring, RecordOutsideTheImageIsNotRead)
{
    // a ring whose slot 0 lies past the memory end, and a short image
    image_builder b(E);
    // Slot 0 at 0x7FF0 with 32 bytes runs past 0x8000, so the record is refused with ok false and
    // buf is left untouched.
    put_descr(b, 1, {60, 32, 4, 1, 1, 0, 0x7FF0});
    held_set s(t5::kind_archive, E, b.sealed());
    uint8_t buf[32];
    std::memset(buf, 0xEE, sizeof buf);
    bool ok = true;
    ASSERT_TRUE(t5statd2_getarcrec(s.handle, 0, buf, 32, 1, &ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(buf[0], 0xEE);

    // only blocks 0..3 and part of block 4 arrived: descriptors absent
    image_builder whole = ring_image({"", 10, 4, 32, 256, range(0, 10), 10, {}});
    auto img = whole.sealed();
    // 4*36+6 bytes keep four whole 36-byte blocks and six bytes of the fifth. The descriptors then
    // count as absent: used is 0, no record is read, and the descriptor reports ok false and keeps
    // the sentinel.
    img.resize(4 * 36 + 6);
    s.set().replace_image(img);
    int32_t used = -1;
    ASSERT_TRUE(t5statd2_getusedrecs(s.handle, &used, 1));
    EXPECT_EQ(used, 0);
    ok = true;
    ASSERT_TRUE(t5statd2_getarcrec(s.handle, 0, buf, 32, 1, &ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(buf[0], 0xEE);
    t5_arcdescr d = sentinel_descr;
    ASSERT_TRUE(t5statd2_getarcdescr(s.handle, &d, 1, &ok));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(same(d, sentinel_descr));
}

TEST(Statd2Serial, ArchiveSerialNumber)
{
    struct { const char *what; bool spoil_check; bool spoil_block1; bool ok; int32_t serial; } cases[] = {
        {"good", false, false, true, 12345},
        {"block 1 is not tested", false, true, true, 12345},
        {"bad check", true, false, false, -1},
    };
    for (auto c : cases) {
        image_builder b(E);
        // 0x39, 0x30, 0x00 little-endian is 0x3039 = 12345, with the group's check at 35. Spoiling
        // block 1 after sealing still gives ok true. A bad group check gives ok false and serial
        // -1.
        b.put_group(32, {0x39, 0x30, 0x00});
        if (c.spoil_check)
            b.at(35) ^= 0x01;
        auto img = b.sealed();
        if (c.spoil_block1)
            spoil_block(img, E, 1);
        held_set s(t5::kind_archive, E, img);
        int32_t serial = 7;
        // ok starts opposite to the expected outcome, and serial starts at 7, so both writes are
        // proven.
        bool ok = !c.ok;
        ASSERT_TRUE(t5statd2_getarc_serial(s.handle, &serial, &ok));
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(serial, c.serial) << c.what;
    }
}

// These bytes land from answer index 2 on, as the expected fields show. 0x78, 0x56, 0x34, 0x12
// give v2_5 = 0x12345678. 0x2C, 0x01 give 300 tenths = 30.0 for tenths15_16. The 0x99 lands at
// index 19 as b19.
const std::initializer_list<uint8_t> answer_values = {
    0x78, 0x56, 0x34, 0x12, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x2C, 0x01, 0x34, 0x12, 0x99, 1};

TEST(Statd2Curvals, AnswerFieldsAndChecks)
{
    // Identifier 25 is accepted and 24 refused. A byte 20 other than 1 is still a good answer and
    // only clears b20_is_1.
    struct { const char *what; uint8_t id; bool spoil; uint8_t byte20; bool ok; } cases[] = {
        {"good", 25, false, 1, true},
        {"byte 20 not 1", 25, false, 2, true},
        {"stat identifier", 24, false, 1, false},
        {"bad check", 25, true, 1, false},
    };
    for (auto c : cases) {
        auto answer = curvals_answer(22, c.id, answer_values);
        answer[20] = c.byte20;
        // Byte 20 changes after the answer is built, so the check at 21 is computed again as 0xFF
        // minus the sum of bytes 0..20. The bad-check case then flips bit 6 of it.
        answer[21] = static_cast<uint8_t>(0xFF - t5::byte_sum(answer.data(), 21));
        if (c.spoil)
            answer[21] ^= 0x40;
        held_set s(t5::kind_curvals, E, answer);
        t5_curvals_rec r {};
        r.b19 = 0x42;
        bool ok = !c.ok;
        ASSERT_TRUE(t5statd2_getcurvals(s.handle, &r, &ok));
        EXPECT_EQ(ok, c.ok) << c.what;
        // On refusal b19 keeps 0x42, which shows that the record was not written at all.
        if (!c.ok) {
            EXPECT_EQ(r.b19, 0x42) << c.what;
            continue;
        }
        EXPECT_EQ(r.b19, 0x99);
        EXPECT_EQ(r.v2_5, 0x12345678u);
        EXPECT_EQ(r.v6_9, 1u);
        EXPECT_EQ(r.v10_13, 0xFFFFFFFFu);
        EXPECT_EQ(r.b14, 0x7F);
        EXPECT_FLOAT_EQ(r.tenths15_16, 30.0f);
        EXPECT_EQ(r.v17_18, 0x1234);
        EXPECT_EQ(r.b20_is_1, c.byte20 == 1) << c.what;
    }
}

TEST(Statd2Curvals, SerialNumberAfterTheValues)
{
    // Length 22 ends at the values' check at 21, so there is no serial: ok true with serial -1.
    // Length 26 adds serial bytes 22..24 (12345) with their own check at 25. A bad check on either
    // part, or identifier 24, gives ok false and -1.
    struct { const char *what; uint8_t length, id; bool spoil_values, spoil_serial; bool ok; int32_t serial; } cases[] = {
        {"short answer", 22, 25, false, false, true, -1},
        {"with serial", 26, 25, false, false, true, 12345},
        {"serial check bad", 26, 25, false, true, false, -1},
        {"values check bad", 26, 25, true, false, false, -1},
        {"other identifier", 26, 24, false, false, false, -1},
    };
    for (auto c : cases) {
        auto answer = curvals_answer(c.length, c.id, answer_values);
        if (c.spoil_values)
            answer[21] ^= 0x01;
        answer[22] = 0x39;
        answer[23] = 0x30;
        answer[24] = 0x00;
        // The serial check follows the same rule as the value check, 0xFF minus the byte sum.
        // Adding 1 spoils it.
        answer[25] = static_cast<uint8_t>(0xFF - t5::byte_sum(&answer[22], 3) + (c.spoil_serial ? 1 : 0));
        held_set s(t5::kind_curvals, E, answer);
        int32_t serial = 99;
        bool ok = !c.ok;
        ASSERT_TRUE(t5statd2_getserial(s.handle, &serial, &ok));
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(serial, c.serial) << c.what;
    }
}

TEST(Statd2Refusal, ForeignHandlesAndArchiveNumbersLeaveOutputsUntouched)
{
    held_set archive(t5::kind_archive, E, descr_image().sealed());
    held_set serv(t5::kind_archive, t5::serv_engine(), std::vector<uint8_t>(36864, 0xFF));
    held_set curvals(t5::kind_curvals, E, curvals_answer(22, 25, answer_values));
    // A set is taken and freed at once, so free_handle names a real slot that holds nothing.
    const uint8_t free_handle = static_cast<uint8_t>(t5::take_free_set(t5::kind_archive, E));
    t5_free_data(free_handle);

    // Every archive reader must refuse each of these handles, return false and leave its outputs
    // as they were. The one exception is the serial, which is set to -1.
    struct { const char *what; uint8_t handle; } archive_refused[] = {
        {"handle 101", 101}, {"handle 200", 200}, {"free set", free_handle},
        {"serv image", serv.handle}, {"current values", curvals.handle},
    };
    for (auto c : archive_refused) {
        SCOPED_TRACE(c.what);
        bool ok = true;
        t5_params_rec p = sentinel_params;
        EXPECT_FALSE(t5statd2_getparams(c.handle, &p, &ok));
        expect_params(p, 0, c.what);
        t5_arcdescr d = sentinel_descr;
        EXPECT_FALSE(t5statd2_getarcdescr(c.handle, &d, 1, &ok));
        EXPECT_TRUE(same(d, sentinel_descr));
        int32_t n = 42;
        EXPECT_FALSE(t5statd2_getusedrecs(c.handle, &n, 1));
        EXPECT_EQ(n, 42);
        uint8_t buf[4] = {1, 2, 3, 4};
        EXPECT_FALSE(t5statd2_getarcrec(c.handle, 0, buf, 4, 1, &ok));
        EXPECT_EQ(buf[0], 1);
        EXPECT_TRUE(ok);
        EXPECT_FALSE(t5statd2_getarc_serial(c.handle, &n, &ok));
        EXPECT_EQ(n, -1);  // serial set to -1 first
        EXPECT_TRUE(ok);
    }
    // Archive numbers outside 1..3 are refused even on a good statd2 archive, including the
    // extremes 0 and 255.
    for (uint8_t arc : {0, 4, 255}) {
        bool ok = true;
        t5_arcdescr d = sentinel_descr;
        EXPECT_FALSE(t5statd2_getarcdescr(archive.handle, &d, arc, &ok));
        EXPECT_TRUE(same(d, sentinel_descr));
        int32_t n = 42;
        EXPECT_FALSE(t5statd2_getusedrecs(archive.handle, &n, arc));
        EXPECT_EQ(n, 42);
        uint8_t buf[4] = {1, 2, 3, 4};
        EXPECT_FALSE(t5statd2_getarcrec(archive.handle, 0, buf, 4, arc, &ok));
        EXPECT_EQ(buf[0], 1);
        EXPECT_TRUE(ok);
    }
    // The current-values readers refuse handle 101, a free set and an archive set. getserial still
    // writes -1 to the serial but leaves ok alone.
    for (uint8_t h : {uint8_t(101), free_handle, archive.handle}) {
        bool ok = true;
        t5_curvals_rec r {};
        r.b19 = 0x42;
        EXPECT_FALSE(t5statd2_getcurvals(h, &r, &ok));
        EXPECT_EQ(r.b19, 0x42);
        int32_t serial = 42;
        EXPECT_FALSE(t5statd2_getserial(h, &serial, &ok));
        EXPECT_EQ(serial, -1);
        EXPECT_TRUE(ok);
    }
}

TEST(ReaderOrdinals, EveryReaderExportHasItsNumber)
{
    struct { uint16_t ordinal; const void *fn; } cases[] = {
        {800, reinterpret_cast<const void *>(&t5statd2_getparams)},
        {801, reinterpret_cast<const void *>(&t5statd2_getarcdescr)},
        {802, reinterpret_cast<const void *>(&t5statd2_getusedrecs)},
        {803, reinterpret_cast<const void *>(&t5statd2_getarcrec)},
        {804, reinterpret_cast<const void *>(&t5statd2_getcurvals)},
        {805, reinterpret_cast<const void *>(&t5statd2_getserial)},
        {806, reinterpret_cast<const void *>(&t5statd2_getarc_serial)},
        {500, reinterpret_cast<const void *>(&t5serv_getparams)},
        {501, reinterpret_cast<const void *>(&t5serv_getarcdescr)},
        {502, reinterpret_cast<const void *>(&t5serv_getusedrecs)},
        {503, reinterpret_cast<const void *>(&t5serv_getarcrec)},
        {601, reinterpret_cast<const void *>(&t5stat_getarcrec)},
        {602, reinterpret_cast<const void *>(&t5stat_getusedrecs)},
        {603, reinterpret_cast<const void *>(&t5stat_getsreda)},
        {604, reinterpret_cast<const void *>(&t5stat_getcurvals)},
    };
    // Each export is looked up by its ordinal and must be the very same function.
    for (auto c : cases)
        EXPECT_EQ(t5_export_by_ordinal(c.ordinal), c.fn) << c.ordinal;
    // 504, 600, 605 and 807 sit next to used ordinals and must give nullptr.
    for (uint16_t unused : {504, 600, 605, 807})
        EXPECT_EQ(t5_export_by_ordinal(unused), nullptr) << unused;
}

}  // namespace
