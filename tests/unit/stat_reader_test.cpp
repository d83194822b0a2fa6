// stat readers on fixture images: the write position in block 0's header,
// counting and indexing the ring of 960 records, record decoding, the
// medium of the newest run, current values and refusal of foreign sets.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "unit/reader_image.h"

namespace {

using readers_test::curvals_answer;
using readers_test::held_set;
using readers_test::image_builder;

// Exercises the stat archive and current-value readers against images built in memory by
// image_builder and held under a handle by held_set. ring_image writes a write position into bytes
// 1 and 2 of block 0 and fills chosen 32-byte records. Each test then asks the t5stat_ functions
// through the handle and checks counts, decoded fields and the medium flag. Swapping the image
// with replace_image or clearing used_recs makes the reader count again, which several tests
// compare against the kept count.
const t5::tcom_pribor_envir &E = t5::stat_engine();

// A valid record r whose first counter names it; byte 14 is the medium.
void put_record(image_builder &b, int r, uint8_t medium = 0)
{
    // Record r sits at byte 32*r of the data; its first counter holds r little-endian, so counter1
    // tells which record an index reached.
    const uint32_t a = 32 * static_cast<uint32_t>(r);
    b.put_record(a, 32, 0x40);
    b.put(a, {uint8_t(r), uint8_t(r >> 8), 0, 0});
    b.put(a + 14, {medium});
    b.fix_group(a, 32);
}

image_builder ring_image(uint16_t position, const std::vector<int> &valid, int medium_record = -1)
{
    image_builder b(E);
    // The position is stored little-endian, low byte first.
    b.image[1] = uint8_t(position);
    b.image[2] = uint8_t(position >> 8);
    // The default medium_record of -1 matches no record, so every record gets medium byte 0.
    for (int r : valid)
        put_record(b, r, r == medium_record ? 1 : 0);
    return b;
}

std::vector<int> range(int from, int to)
{
    std::vector<int> v;
    for (int i = from; i < to; ++i)
        v.push_back(i);
    return v;
}

// A position naming record n as the write point: pos(5) is 256 + 160 = 416.
constexpr uint16_t pos(int n) { return static_cast<uint16_t>(256 + 32 * n); }

TEST(StatRing, CountsAndIndexesFromTheWritePosition)
{
    struct { const char *what; uint16_t position; std::vector<int> valid; int32_t used;
             std::vector<std::pair<int32_t, int>> index_record; } cases[] = {
        {"erased", pos(0), {}, 0, {}},
        {"three before n = 5", pos(5), {2, 3, 4}, 3, {{0, 2}, {1, 3}, {2, 4}}},
        {"position inside a record counts whole records", pos(5) + 17, {2, 3, 4}, 3, {{0, 2}, {2, 4}}},
        {"all valid, n = 0", pos(0), range(0, 960), 960, {{0, 0}, {959, 959}, {500, 500}}},
        {"position below 256 means n = 0", 100, {958, 959}, 2, {{0, 958}, {1, 959}}},
        {"run wraps below record 0", pos(2), {958, 959, 0, 1}, 4, {{0, 958}, {2, 0}, {3, 1}}},
        {"gap stops the count", pos(10), {1, 2, 3, 5, 6, 7, 8, 9}, 5, {{0, 5}, {4, 9}}},
        {"n beyond the ring counts nothing", pos(1000), range(0, 960), 0, {}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        held_set s(t5::kind_archive, E, ring_image(c.position, c.valid).sealed());
        int32_t used = -1;
        ASSERT_TRUE(t5stat_getusedrecs(s.handle, &used));
        EXPECT_EQ(used, c.used);
        for (auto [index, record] : c.index_record) {
            tstat_rec r {};
            ASSERT_TRUE(t5stat_getarcrec(s.handle, index, &r));
            EXPECT_TRUE(r.valid) << "index " << index;
            EXPECT_EQ(r.counter1, static_cast<uint32_t>(record)) << "index " << index;
        }
        // the kept count gives what a fresh count gives, inside and outside the run
        for (int32_t j = -2; j < used + 2; ++j) {
            tstat_rec kept {}, fresh {};
            t5stat_getarcrec(s.handle, j, &kept);
            // Clearing used_recs makes the next read count the ring again, so kept and fresh reads
            // of the same index must agree, including indices just outside the run.
            s.set().used_recs = {-1, -1, -1};
            t5stat_getarcrec(s.handle, j, &fresh);
            EXPECT_EQ(kept.counter1, fresh.counter1) << "index " << j;
            EXPECT_EQ(kept.valid, fresh.valid) << "index " << j;
            if (j >= 0 && j < used)
                EXPECT_TRUE(kept.valid) << "index " << j;
        }
    }
}

TEST(StatRing, RecordsBeyondTheDamageFromTheWritePosition)
{
    std::vector<int> all_but_900 = range(0, 960);
    all_but_900.erase(all_but_900.begin() + 900);
    struct { const char *what; uint16_t position; std::vector<int> valid; int32_t used, beyond;
             std::vector<std::pair<int32_t, int>> index_record; } cases[] = {
        {"gap in the middle", pos(10), {1, 2, 3, 5, 6, 7, 8, 9}, 5, 3, {{0, 1}, {2, 3}}},
        {"full ring, run wraps below record 0", pos(2), all_but_900, 61, 898, {{0, 2}, {897, 899}}},
        {"no damage", pos(0), range(0, 960), 960, 0, {}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        held_set s(t5::kind_archive, E, ring_image(c.position, c.valid).sealed());
        int32_t used = -1, beyond = -1;
        ASSERT_TRUE(t5stat_getbeyondrecs(s.handle, &beyond));
        ASSERT_TRUE(t5stat_getusedrecs(s.handle, &used));
        EXPECT_EQ(used, c.used);
        EXPECT_EQ(beyond, c.beyond);
        for (auto [index, record] : c.index_record) {
            tstat_rec r {};
            ASSERT_TRUE(t5stat_getbeyondrec(s.handle, index, &r));
            EXPECT_TRUE(r.valid) << "index " << index;
            EXPECT_EQ(r.counter1, static_cast<uint32_t>(record)) << "index " << index;
        }
        for (int32_t j : {-1, beyond}) {
            tstat_rec r {};
            // counter1 starts at 77 so the test can see that an index outside the stretch clears
            // the record instead of leaving it untouched.
            r.counter1 = 77;
            ASSERT_TRUE(t5stat_getbeyondrec(s.handle, j, &r));
            EXPECT_FALSE(r.valid) << "index " << j;
            EXPECT_EQ(r.counter1, 0u) << "index " << j;
        }
    }
}

TEST(StatRing, RecordsOutsideTheRunOrTheRingComeOutInvalid)
{
    held_set s(t5::kind_archive, E, ring_image(pos(5), {2, 3, 4}).sealed());
    tstat_rec r {};
    // Index 3 counts past the run's three records to record 5.
    ASSERT_TRUE(t5stat_getarcrec(s.handle, 3, &r));  // record 5: erased
    EXPECT_FALSE(r.valid);
    EXPECT_EQ(r.counter1, 0xFFFFFFFFu);  // decoded all the same
    EXPECT_EQ(r.byte13, 0xFF);

    // The new image's position points past the ring, so even a full ring reports no records.
    s.set().replace_image(ring_image(pos(1000), range(0, 960)).sealed());
    r.counter1 = 7;
    r.valid = true;
    ASSERT_TRUE(t5stat_getarcrec(s.handle, 0, &r));  // record 1000 does not exist
    EXPECT_FALSE(r.valid);
    EXPECT_EQ(r.counter1, 0u);

    std::vector<uint8_t> shorter = ring_image(pos(5), {2, 3, 4}).sealed();
    // In the sealed image each record takes 36 bytes, so record 4 starts at byte 144. Only 20 of
    // its bytes remain, which leaves the newest record unreadable and the count at zero.
    shorter.resize(4 * 36 + 20);  // record 4 is cut
    s.set().replace_image(shorter);
    int32_t used = -1;
    ASSERT_TRUE(t5stat_getusedrecs(s.handle, &used));
    EXPECT_EQ(used, 0);
    ASSERT_TRUE(t5stat_getarcrec(s.handle, 0, &r));
    EXPECT_FALSE(r.valid);
}

TEST(StatRing, NewImageIsCountedAfresh)
{
    held_set s(t5::kind_archive, E, ring_image(pos(5), {2, 3, 4}).sealed());
    int32_t used = 0;
    ASSERT_TRUE(t5stat_getusedrecs(s.handle, &used));
    EXPECT_EQ(used, 3);
    // The same handle given a new image must count its five records, not return the three kept
    // from the old one.
    s.set().replace_image(ring_image(pos(5), range(0, 5)).sealed());
    ASSERT_TRUE(t5stat_getusedrecs(s.handle, &used));
    EXPECT_EQ(used, 5);
    tstat_rec r {};
    ASSERT_TRUE(t5stat_getarcrec(s.handle, 0, &r));
    EXPECT_EQ(r.counter1, 0u);
}

TEST(StatRecord, FieldsDecode)
{
    struct { uint8_t tenths[2]; uint8_t value[2]; uint8_t medium; float t; int16_t v; bool steam; } cases[] = {
        {{0x2C, 0x01}, {0xFE, 0xFF}, 1, 30.0f, -2, true},
        {{0x00, 0x00}, {0x00, 0x80}, 3, 0.0f, -32768, false},
        {{0xFF, 0xFF}, {0xFF, 0x7F}, 0, 6553.5f, 32767, false},
    };
    for (auto c : cases) {
        image_builder b(E);
        // With n = 1, record 0 is the newest and the only record in the run, at index 0.
        b.image[1] = uint8_t(pos(1));
        b.image[2] = uint8_t(pos(1) >> 8);
        // The fifteen bytes hold counter1 and counter2 (little-endian), byte8, tenths as an
        // unsigned pair, value16 as a signed pair, byte13 and the medium byte.
        b.put(0, {0x04, 0x03, 0x02, 0x01, 0xD0, 0xC0, 0xB0, 0xA0, 0x88, c.tenths[0], c.tenths[1], c.value[0],
                  c.value[1], 0x13, c.medium});
        b.fix_group(0, 32);
        held_set s(t5::kind_archive, E, b.sealed());
        tstat_rec r {};
        ASSERT_TRUE(t5stat_getarcrec(s.handle, 0, &r));
        EXPECT_TRUE(r.valid);
        EXPECT_EQ(r.counter1, 0x01020304u);
        EXPECT_EQ(r.counter2, 0xA0B0C0D0u);
        EXPECT_EQ(r.byte8, 0x88);
        // Tenths are the unsigned pair divided by ten: 0x012C is 300, giving 30.0, and 0xFFFF
        // gives 6553.5.
        EXPECT_FLOAT_EQ(r.tenths, c.t);
        EXPECT_EQ(r.value16, c.v);
        EXPECT_EQ(r.byte13, 0x13);
        // Only medium byte 1 reads as steam in these cases; 3 and 0 do not.
        EXPECT_EQ(r.medium, c.steam) << int(c.medium);
    }
}

TEST(StatMedium, NewestRunDecides)
{
    struct { const char *what; uint16_t position; std::vector<int> valid; int medium_record; bool steam; } cases[] = {
        {"erased", pos(0), {}, -1, false},
        {"medium in the run", pos(10), {5, 6, 7, 8, 9}, 7, true},
        {"medium in the oldest of the run", pos(10), {5, 6, 7, 8, 9}, 5, true},
        {"medium behind a gap", pos(10), {2, 3, 5, 6, 7, 8, 9}, 3, false},
        {"no medium", pos(10), {5, 6, 7, 8, 9}, -1, false},
        {"medium across the wrap", pos(1), {959, 0}, 959, true},
    };
    for (auto &c : cases) {
        held_set s(t5::kind_archive, E, ring_image(c.position, c.valid, c.medium_record).sealed());
        // The flag starts as the opposite of the expected answer, so a reader that left it
        // unwritten would fail.
        bool steam = !c.steam;
        ASSERT_TRUE(t5stat_getsreda(s.handle, &steam));
        EXPECT_EQ(steam, c.steam) << c.what;
    }
}

TEST(StatCurvals, IdentifierIsTheStatMarker)
{
    const std::initializer_list<uint8_t> values = {
        0x78, 0x56, 0x34, 0x12, 1, 0, 0, 0, 2, 0, 0, 0, 0x7F, 0x2C, 0x01, 0x34, 0x12, 0x99, 1};
    // Only identifier 24 is accepted. A length of 7 is still accepted, so the length byte does not
    // decide the outcome.
    struct { uint8_t length, id; bool ok; } cases[] = {{22, 24, true}, {7, 24, true}, {22, 36, false}, {22, 25, false}};
    for (auto c : cases) {
        held_set s(t5::kind_curvals, E, curvals_answer(c.length, c.id, values));
        t5_curvals_rec r {};
        // 0x42 is the marker for an untouched output. On success it must become 0x7F, taken from
        // the answer's values.
        r.b14 = 0x42;
        bool ok = !c.ok;
        ASSERT_TRUE(t5stat_getcurvals(s.handle, &r, &ok));
        EXPECT_EQ(ok, c.ok) << int(c.id);
        EXPECT_EQ(r.b14, c.ok ? 0x7F : 0x42);
        if (c.ok) {
            EXPECT_EQ(r.v2_5, 0x12345678u);
            EXPECT_EQ(r.v10_13, 2u);
            EXPECT_FLOAT_EQ(r.tenths15_16, 30.0f);
            EXPECT_EQ(r.b19, 0x99);
        }
    }
}

TEST(StatRefusal, ForeignSetsLeaveOutputsUntouched)
{
    held_set statd2(t5::kind_archive, t5::statd2_engine(), std::vector<uint8_t>(36864, 0xFF));
    held_set curvals(t5::kind_curvals, E, curvals_answer(22, 24, {}));
    held_set stat(t5::kind_archive, E, ring_image(pos(0), {}).sealed());
    // Handles 101 and 200 are not held here. Like the other engine's set and a curvals set, each
    // of them makes the archive readers return false and leave every output as it was.
    for (uint8_t h : {statd2.handle, curvals.handle, uint8_t(101), uint8_t(200)}) {
        tstat_rec r {};
        r.counter1 = 77;
        EXPECT_FALSE(t5stat_getarcrec(h, 0, &r));
        EXPECT_EQ(r.counter1, 77u);
        int32_t n = 42;
        EXPECT_FALSE(t5stat_getusedrecs(h, &n));
        EXPECT_EQ(n, 42);
        bool steam = true;
        EXPECT_FALSE(t5stat_getsreda(h, &steam));
        EXPECT_TRUE(steam);
    }
    // The current-value reader refuses the other engine's set, an archive set of its own engine
    // and an unheld handle, leaving b14 and ok untouched.
    for (uint8_t h : {statd2.handle, stat.handle, uint8_t(101)}) {
        t5_curvals_rec r {};
        r.b14 = 0x42;
        bool ok = true;
        EXPECT_FALSE(t5stat_getcurvals(h, &r, &ok));
        EXPECT_EQ(r.b14, 0x42);
        EXPECT_TRUE(ok);
    }
}

}  // namespace
