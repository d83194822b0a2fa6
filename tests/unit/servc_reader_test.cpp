// serv readers on fixture images: parameter block with its fixed-point
// numbers, folded modes and derived values; descriptors with their write
// index records; ring counting over 64-byte blocks; refusal of foreign sets.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "servc/servc_reader.h"
#include "unit/reader_image.h"

namespace {

using readers_test::held_set;
using readers_test::image_builder;
using readers_test::spoil_block;

// Every image in this file is built and held with the serv engine, so block layout and sealing
// follow that family; only the refusal test brings in another engine.
const t5::tcom_pribor_envir &E = t5::serv_engine();

// Field values of a parameter block as params_image lays them out; the defaults give the block
// FullBlockDecodes expects, and each other test changes only the fields it is about.
struct params_bytes {
    uint8_t format1 = 1, format2 = 1;
    uint8_t mode_a = 1, k = 5, p = 50, mode_b = 0, mode_c = 2;
    float n1 = 100.0f;
};

// Writes a parameter block from address 0: two format bytes, 8-byte fixed-point numbers at 2 and
// 10, words at 18 and 30, four clock bytes at 22, the float n1 at 26, and eight mode, factor and
// filler bytes at 34.
image_builder params_image(const params_bytes &v)
{
    image_builder b(E);
    b.put(0, {v.format1, v.format2});
    // The low four bytes hold the fraction in units of 2^-32 and the high four the integer, both
    // low byte first: 0x80000000 / 2^32 is 0.5, plus integer 1 gives 1.5.
    b.put(2, {0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00});  // 1.5
    b.put(10, {0x00, 0x00, 0x00, 0x00, 0x39, 0x30, 0x00, 0x00});  // 12345
    b.put(18, {0x44, 0x33, 0x22, 0x11});
    // Expected back as 08:30 on day 21 of month 5, with clock_time a fraction of a day: 8/24 +
    // 30/1440.
    b.put(22, {0x30, 0x08, 0x21, 0x05});
    uint32_t bits;
    // The float's bit pattern is copied out and stored low byte first, so the reader must take n1
    // as a little-endian IEEE single.
    std::memcpy(&bits, &v.n1, 4);
    b.put(26, {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)});
    b.put(30, {0xEF, 0xBE, 0xAD, 0xDE});
    // Bytes 37 and 39..40 must pass through unchanged: 0x77 lands in byte37, and 0x34, 0x12 form
    // value39 = 0x1234.
    b.put(34, {v.mode_a, v.k, v.p, 0x77, v.mode_b, 0x34, 0x12, v.mode_c});
    return b;
}

// Fills every field with a value the fixtures never decode to (0xEE, -3.0f, 0xAAAAAAAA, 9.0, 99),
// so a test can tell which fields a call wrote and which it left alone.
t5_serv_params_rec sentinel()
{
    t5_serv_params_rec r;
    std::memset(&r, 0, sizeof r);
    r.format1 = r.format2 = 0xEE;
    r.fixed1 = r.fixed2 = r.n1 = r.p = r.q = -3.0f;
    r.bytes18_21 = r.bytes30_33 = 0xAAAAAAAA;
    r.clock_time = 9.0;
    r.clock_month = r.clock_day = 99;
    r.mode_a = r.factor_code = r.percent = r.byte37 = r.mode_b = r.mode_c = 0xEE;
    r.value39 = 0xEEEE;
    return r;
}

TEST(ServParams, FullBlockDecodes)
{
    held_set s(t5::kind_archive, E, params_image({}).sealed());
    t5_serv_params_rec r = sentinel();
    bool ok = false;
    // The call's own result says whether the handle is a serv set; ok separately reports whether
    // the block passed its checks.
    ASSERT_TRUE(t5serv_getparams(s.handle, &r, &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(r.format1, 1);
    EXPECT_EQ(r.format2, 1);
    EXPECT_EQ(r.fixed1, 1.5f);
    EXPECT_EQ(r.fixed2, 12345.0f);
    EXPECT_EQ(r.bytes18_21, 0x11223344u);
    EXPECT_DOUBLE_EQ(r.clock_time, 8 / 24.0 + 30 / 1440.0);
    EXPECT_EQ(r.clock_month, 5);
    EXPECT_EQ(r.clock_day, 21);
    EXPECT_EQ(r.n1, 100.0f);
    EXPECT_EQ(r.bytes30_33, 0xDEADBEEFu);
    // P and Q are not stored in the block but derived from n1, the factor code and the percent
    // byte; the table in ModesFoldAndDerivedValuesFollowTheFactorCode covers other codes.
    EXPECT_FLOAT_EQ(r.p, 678.584f);
    EXPECT_FLOAT_EQ(r.q, 339.292f);
    EXPECT_EQ(r.mode_a, 1);
    EXPECT_EQ(r.factor_code, 5);
    EXPECT_EQ(r.percent, 50);
    EXPECT_EQ(r.byte37, 0x77);
    EXPECT_EQ(r.mode_b, 0);
    EXPECT_EQ(r.value39, 0x1234);
    EXPECT_EQ(r.mode_c, 2);
}

TEST(ServParams, OtherFormatBytesFillOnlyTheFormatBytes)
{
    // Each pair differs from 1, 1 in at least one byte, including 0 and 0xFF.
    struct { uint8_t f1, f2; } cases[] = {{1, 2}, {2, 1}, {0, 0}, {0xFF, 1}};
    for (auto c : cases) {
        params_bytes v;
        v.format1 = c.f1;
        v.format2 = c.f2;
        held_set s(t5::kind_archive, E, params_image(v).sealed());
        t5_serv_params_rec r = sentinel();
        bool ok = false;
        ASSERT_TRUE(t5serv_getparams(s.handle, &r, &ok));
        // A foreign format is not a failure: ok stays true, only format1 and format2 are written
        // and the rest keeps the sentinel.
        EXPECT_TRUE(ok);
        EXPECT_EQ(r.format1, c.f1);
        EXPECT_EQ(r.format2, c.f2);
        // A fresh sentinel supplies the untouched values, since r itself has been written to.
        const t5_serv_params_rec x = sentinel();
        EXPECT_EQ(r.fixed1, x.fixed1);
        EXPECT_EQ(r.bytes18_21, x.bytes18_21);
        EXPECT_EQ(r.clock_time, x.clock_time);
        EXPECT_EQ(r.p, x.p);
        EXPECT_EQ(r.mode_c, x.mode_c);
    }
}

TEST(ServParams, BadBlockZeroGivesOkFalseAndNothingFilled)
{
    auto img = params_image({}).sealed();
    // Breaks block 0's seal, so the parameter block fails its check while the set still belongs to
    // the serv engine.
    spoil_block(img, E, 0);
    held_set s(t5::kind_archive, E, img);
    t5_serv_params_rec r = sentinel();
    bool ok = true;
    // The call still succeeds because the handle is a serv set; the damage shows only in ok and in
    // format1 keeping the sentinel.
    ASSERT_TRUE(t5serv_getparams(s.handle, &r, &ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(r.format1, 0xEE);
}

TEST(ServParams, FixedPointNumbersRoundOnceToSingle)
{
    // Each row is the 8 stored bytes and the single they must give; all eight bytes 0xFF is 2^32 -
    // 2^-32, whose nearest single is 2^32.
    struct { uint8_t b[8]; float value; } cases[] = {
        {{0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00}, 1.5f},
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0.0f},
        {{0x01, 0, 0, 0, 0, 0, 0, 0}, std::ldexp(1.0f, -32)},
        {{0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, std::ldexp(1.0f, -16)},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 4294967296.0f},
        // 16777217.5: rounding the integer part first would give 16777216
        {{0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x01}, 16777218.0f},
    };
    // fixed_point is called directly on the bytes, without an image: the exact sum goes to float
    // once, so 16777217.5, between singles 2 apart, becomes 16777218.
    for (auto c : cases)
        EXPECT_EQ(t5::serv::fixed_point(c.b), c.value) << c.value;
}

TEST(ServParams, ModesFoldAndDerivedValuesFollowTheFactorCode)
{
    // Modes fold at a cap: mode_a and mode_b clip at 2 and mode_c at 3, so 7 and 255 read as 2, 2,
    // 3, while values up to the cap pass through.
    struct { uint8_t byte, a_or_b, c; } modes[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 2, 3}, {7, 2, 3}, {255, 2, 3}};
    for (auto m : modes) {
        params_bytes v;
        // All three mode bytes take the same value, so one row checks both caps.
        v.mode_a = v.mode_b = v.mode_c = m.byte;
        held_set s(t5::kind_archive, E, params_image(v).sealed());
        t5_serv_params_rec r = sentinel();
        bool ok = false;
        ASSERT_TRUE(t5serv_getparams(s.handle, &r, &ok));
        EXPECT_EQ(r.mode_a, m.a_or_b) << int(m.byte);
        EXPECT_EQ(r.mode_b, m.a_or_b) << int(m.byte);
        EXPECT_EQ(r.mode_c, m.c) << int(m.byte);
    }
    // In each row Q is P times percent / 100: k 5 with percent 50 gives 678.584 × 0.5 = 339.292, k
    // 7 with percent 200 doubles P; factor code 0 gives 0 for both, percent 0 gives Q 0.
    struct { uint8_t k, p; float n1, big_p, q; } derived[] = {
        {5, 50, 100.0f, 678.584f, 339.292f},
        {3, 100, 10.0f, 1.69646f, 1.69646f},
        {4, 0, 1.0f, 0.0339292f, 0.0f},
        {6, 10, 2.0f, 0.5428672f, 0.05428672f},
        {7, 200, 1.0f, 0.02968805f, 0.0593761f},
        {0, 50, 100.0f, 0.0f, 0.0f},
        {2, 1, -3.0f, 0.0763407f, 0.000763407f},
    };
    for (auto d : derived) {
        params_bytes v;
        v.k = d.k;
        v.p = d.p;
        v.n1 = d.n1;
        held_set s(t5::kind_archive, E, params_image(v).sealed());
        t5_serv_params_rec r = sentinel();
        bool ok = false;
        ASSERT_TRUE(t5serv_getparams(s.handle, &r, &ok));
        // Compared within a few ulps because P and Q are computed, not stored.
        EXPECT_FLOAT_EQ(r.p, d.big_p) << "k " << int(d.k);
        EXPECT_FLOAT_EQ(r.q, d.q) << "k " << int(d.k);
    }
}

// Descriptor fields put_descr writes for one archive; period fills 24 bits, count and the write
// index 16 bits each.
struct serv_descr {
    uint32_t period;
    uint8_t reclen;
    uint16_t count;
    uint8_t ds[4];
    uint16_t start;
    uint16_t windex;
};

// Archive arc (1-based) has a 20-byte descriptor slot at 128 + 20·(arc-1), so archive 3's starts
// at 168; its write index goes into a separate 3-byte record at 64 + 3·(arc-1).
void put_descr(image_builder &b, int arc, const serv_descr &d)
{
    const uint32_t a = 128 + 20 * static_cast<uint32_t>(arc - 1);
    // Seventeen bytes: three fixed bytes, period low byte first, reclen, count, two filler bytes,
    // four selection bytes and the start address; byte 17 holds the group's check, which the
    // descriptor 3 case spoils, while bytes 18..19 lie outside it.
    b.put_group(a, {0x01, 0x02, 0x03, uint8_t(d.period), uint8_t(d.period >> 8), uint8_t(d.period >> 16), d.reclen,
                    uint8_t(d.count), uint8_t(d.count >> 8), 0x55, 0x66, d.ds[0], d.ds[1], d.ds[2], d.ds[3],
                    uint8_t(d.start), uint8_t(d.start >> 8)});
    b.put_group(64 + 3 * static_cast<uint32_t>(arc - 1), {uint8_t(d.windex), uint8_t(d.windex >> 8)});
}

// Archive 2 fills period, count and write index to their full widths, so its write index 0xFFFF
// must read as int16 -1; archive 3 starts high, at 0x7F00.
const serv_descr three[3] = {
    {3600, 48, 30, {1, 2, 3, 4}, 256, 10},
    {0xFFFFFF, 8, 65535, {0xFF, 0, 0x80, 0x7F}, 0x4000, 0xFFFF},
    {1, 64, 5, {0, 0, 0, 0}, 0x7F00, 0},
};

image_builder descr_image()
{
    image_builder b(E);
    for (int arc = 1; arc <= 3; ++arc)
        put_descr(b, arc, three[arc - 1]);
    return b;
}

TEST(ServDescr, FieldsIncludeAllFourSelectionBytesAndTheWriteIndex)
{
    held_set s(t5::kind_archive, E, descr_image().sealed());
    const int16_t windex[3] = {10, -1, 0};
    for (uint8_t arc = 1; arc <= 3; ++arc) {
        const serv_descr &x = three[arc - 1];
        t5_arcdescr d {};
        bool ok = false;
        ASSERT_TRUE(t5serv_getarcdescr(s.handle, &d, arc, &ok));
        EXPECT_TRUE(ok);
        EXPECT_EQ(d.period, static_cast<int32_t>(x.period));
        EXPECT_EQ(d.reccount, x.count);
        EXPECT_EQ(d.reclen, x.reclen);
        EXPECT_EQ(d.writeindex, windex[arc - 1]);
        EXPECT_EQ(d.datsel1, x.ds[0]);
        EXPECT_EQ(d.datsel2, x.ds[1]);
        EXPECT_EQ(d.datsel3, x.ds[2]);
        EXPECT_EQ(d.datsel4, x.ds[3]);
        EXPECT_EQ(d.startaddr, x.start);
    }
}

TEST(ServDescr, ChecksOfBlocksDescriptorsAndWriteIndexRecords)
{
    // Block cases break a whole block's seal (spoil_addr 0 flips no byte); the others flip one
    // byte: archive 2's write index check at 64+3+2, archive 3's descriptor check at 168+17, and
    // byte 18 of archive 1's slot, outside its checked group.
    struct { const char *what; int block; uint32_t spoil_addr; bool ok[3]; } cases[] = {
        {"block 1", 1, 0, {false, false, false}},
        {"block 2", 2, 0, {false, false, false}},
        {"write index 2", -1, 64 + 3 + 2, {true, false, true}},
        {"descriptor 3", -1, 168 + 17, {true, true, false}},
        {"unchecked descriptor bytes 18..19", -1, 128 + 18, {true, true, true}},
    };
    for (auto c : cases) {
        image_builder b = descr_image();
        if (c.spoil_addr)
            b.at(c.spoil_addr) ^= 0x01;
        auto img = b.sealed();
        if (c.block >= 0)
            spoil_block(img, E, c.block);
        held_set s(t5::kind_archive, E, img);
        for (uint8_t arc = 1; arc <= 3; ++arc) {
            t5_arcdescr d {};
            d.period = -77;
            // ok starts at the opposite of the expected value, so the test sees the reader
            // actually wrote it.
            bool ok = !c.ok[arc - 1];
            ASSERT_TRUE(t5serv_getarcdescr(s.handle, &d, arc, &ok));
            EXPECT_EQ(ok, c.ok[arc - 1]) << c.what << " archive " << int(arc);
            // A failed descriptor leaves the output untouched, so period keeps -77.
            if (!ok)
                EXPECT_EQ(d.period, -77) << c.what;
        }
    }
}

TEST(ServRing, CountsOverSixtyFourByteBlocks)
{
    // Each case sets archive 2 only and pairs record indexes (0 oldest) with slots. First case:
    // count 30, write index 10; counting back from slot 9 finds 9..0, then 29..25, 15 records; the
    // oldest is 25, so index 4 is slot 29, 5 wraps to 0 and 14 is 9. reclen 48 makes records
    // straddle 64-byte block edges.
    struct { const char *what; serv_descr d; std::vector<int> valid; bool spoil_windex; int32_t used;
             std::vector<std::pair<int32_t, int>> index_slot; } cases[] = {
        {"records across blocks, wrapped", {60, 48, 30, {}, 256, 10}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 25, 26, 27, 28, 29},
         false, 15, {{0, 25}, {4, 29}, {5, 0}, {14, 9}}},
        {"bad write index check still counts", {60, 48, 30, {}, 256, 10}, {7, 8, 9}, true, 3, {{0, 7}, {2, 9}}},
        {"newest slot past the memory end", {60, 64, 5, {}, 0x7F00, 0}, {0, 1, 2, 3}, false, 0, {}},
        {"erased", {60, 16, 100, {}, 256, 50}, {}, false, 0, {}},
    };
    // Second case: a spoiled write index check still leaves 7..9 counted. Third: write index 0
    // makes slot 4 the newest, at 0x7F00 + 4·64 = 0x8000, past the memory end, so nothing counts
    // even though slots 0..3 are valid.
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        image_builder b(E);
        put_descr(b, 2, c.d);
        // Each valid record is filled, tagged with its slot number in byte 0 so slots differ, and
        // fix_group follows that change so the record still counts as valid, as the expected
        // counts need.
        for (int slot : c.valid) {
            const uint32_t a = c.d.start + slot * c.d.reclen;
            b.put_record(a, c.d.reclen, 0x30);
            b.put(a, {uint8_t(slot)});
            b.fix_group(a, c.d.reclen);
        }
        // Flips archive 2's write index check byte; the ring is still counted from the stored
        // index.
        if (c.spoil_windex)
            b.at(64 + 3 + 2) ^= 0x01;
        held_set s(t5::kind_archive, E, b.sealed());
        int32_t used = -1;
        ASSERT_TRUE(t5serv_getusedrecs(s.handle, &used, 2));
        EXPECT_EQ(used, c.used);
        for (auto [index, slot] : c.index_slot) {
            uint8_t buf[64];
            bool ok = false;
            ASSERT_TRUE(t5serv_getarcrec(s.handle, index, buf, 64, 2, &ok));
            EXPECT_TRUE(ok) << "index " << index;
            // Only reclen bytes are compared; the 64-byte buffer is at least as large as every
            // record here.
            for (uint32_t i = 0; i < c.d.reclen; ++i)
                ASSERT_EQ(buf[i], b.at(c.d.start + slot * c.d.reclen + i)) << "index " << index << " byte " << i;
        }
        int32_t other = -1;
        // Archive 1's descriptor area is never written, yet the call succeeds with zero used
        // records.
        ASSERT_TRUE(t5serv_getusedrecs(s.handle, &other, 1));  // archive 1: erased descriptor area
        EXPECT_EQ(other, 0);
    }
}

TEST(ServRing, RecordsBeyondTheDamageReadOverSixtyFourByteBlocks)
{
    // 30 slots of 48 bytes, w = 10, all written; slot 6 damaged: 3 valid
    // (7..9), then 26 beyond it, 10 back to 5 and wrapping over 29
    const serv_descr d {60, 48, 30, {}, 256, 10};
    image_builder b(E);
    put_descr(b, 2, d);
    for (int slot = 0; slot < 30; ++slot) {
        const uint32_t a = d.start + slot * d.reclen;
        b.put_record(a, d.reclen, 0x30);
        b.put(a, {uint8_t(slot)});
        b.fix_group(a, d.reclen);
    }
    // Flips a byte inside slot 6 so its check fails: counting back from slot 9 stops there after
    // 9, 8, 7.
    b.at(d.start + 6 * d.reclen + 5) ^= 0x01;
    held_set s(t5::kind_archive, E, b.sealed());
    int32_t used = -1, beyond = -1;
    ASSERT_TRUE(t5serv_getusedrecs(s.handle, &used, 2));
    ASSERT_TRUE(t5serv_getbeyondrecs(s.handle, &beyond, 2));
    EXPECT_EQ(used, 3);
    // Beyond records are those past the damage: 30 slots minus the 3 used minus the damaged one
    // leaves 26.
    EXPECT_EQ(beyond, 26);
    // Beyond records run oldest first from the write index: index 0 is slot 10, 19 is slot 29, 20
    // wraps to slot 0 and 25 is slot 5, just before the damaged slot.
    const std::pair<int32_t, int> index_slot[] = {{0, 10}, {19, 29}, {20, 0}, {25, 5}};
    for (auto [index, slot] : index_slot) {
        uint8_t buf[64];
        bool ok = false;
        ASSERT_TRUE(t5serv_getbeyondrec(s.handle, index, buf, 64, 2, &ok));
        EXPECT_TRUE(ok) << "index " << index;
        for (uint32_t i = 0; i < d.reclen; ++i)
            ASSERT_EQ(buf[i], b.at(d.start + slot * d.reclen + i)) << "index " << index << " byte " << i;
    }
    bool ok = true;
    // Index 26 equals the count, one past the last: the call succeeds but sets ok false, and the
    // test passes no buffer for it.
    EXPECT_TRUE(t5serv_getbeyondrec(s.handle, 26, nullptr, 0, 2, &ok));
    EXPECT_FALSE(ok);
    // Archive numbers run 1..3, so 4 makes the call itself fail.
    EXPECT_FALSE(t5serv_getbeyondrecs(s.handle, &beyond, 4));
}

TEST(ServRefusal, ForeignSetsAndArchiveNumbers)
{
    // Three handles no serv call may accept: a stat_d2 archive set, a serv-engine set of
    // current-values kind, and 101, which no held_set here created.
    held_set statd2(t5::kind_archive, t5::statd2_engine(), std::vector<uint8_t>(36864, 0xFF));
    held_set curvals(t5::kind_curvals, E, std::vector<uint8_t>(100, 0));
    held_set serv(t5::kind_archive, E, descr_image().sealed());
    for (uint8_t h : {statd2.handle, curvals.handle, uint8_t(101)}) {
        t5_serv_params_rec r = sentinel();
        bool ok = true;
        // Each refusal returns false and leaves every output, ok included, as it was.
        EXPECT_FALSE(t5serv_getparams(h, &r, &ok));
        EXPECT_EQ(r.format1, 0xEE);
        t5_arcdescr d {};
        d.period = -77;
        EXPECT_FALSE(t5serv_getarcdescr(h, &d, 1, &ok));
        EXPECT_EQ(d.period, -77);
        int32_t n = 42;
        EXPECT_FALSE(t5serv_getusedrecs(h, &n, 1));
        EXPECT_EQ(n, 42);
        uint8_t buf[2] = {5, 6};
        EXPECT_FALSE(t5serv_getarcrec(h, 0, buf, 2, 1, &ok));
        EXPECT_EQ(buf[0], 5);
        EXPECT_TRUE(ok);
    }
    // and the other way round: a serv image is no stat_d2 image
    t5_params_rec p {};
    p.volume_counter = 3;
    bool ok = true;
    // The check runs both ways: the stat_d2 reader also refuses the serv set.
    EXPECT_FALSE(t5statd2_getparams(serv.handle, &p, &ok));
    EXPECT_EQ(p.volume_counter, 3u);
    // 0 and 4 lie outside 1..3, so both are refused.
    for (uint8_t arc : {0, 4}) {
        int32_t n = 42;
        EXPECT_FALSE(t5serv_getusedrecs(serv.handle, &n, arc));
        EXPECT_EQ(n, 42);
        t5_arcdescr d {};
        d.period = -77;
        EXPECT_FALSE(t5serv_getarcdescr(serv.handle, &d, arc, &ok));
        EXPECT_EQ(d.period, -77);
    }
}

}  // namespace
