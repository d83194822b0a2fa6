// The simulated meter's memory: generated images must be what a real meter
// holds (sealed blocks, checked groups, rings of valid records in time
// order), and the library's own readers must read them; erasing, taking a
// configuration and the current-values answer must leave the memory in the
// same shape.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "com/protocol.h"
#include "download/datasets.h"
#include "tovracom.h"
#include "unit/reader_image.h"

#include "simulator/archive_file.h"
#include "simulator/meter_image.h"
#include "simulator/meter_model.h"

namespace {

using namespace tsim;

// Picks the reader engine for a simulated family, so a held image is read as that family; the
// return after the switch covers an id outside the three cases.
const t5::tcom_pribor_envir &engine_of(const family &f)
{
    switch (f.id) {
    case family_id::statd2: return t5::statd2_engine();
    case family_id::serv: return t5::serv_engine();
    case family_id::stat: return t5::stat_engine();
    }
    return t5::statd2_engine();
}

// True when the n bytes from addr sum to 0xFF modulo 256, the check every group and record
// carries; callers count the check byte in n, so a 4-byte field and its check is n = 5.
bool group_sums(const meter_image &img, uint32_t addr, int n)
{
    unsigned s = 0;
    for (int i = 0; i < n; ++i)
        s += img.get(addr + static_cast<uint32_t>(i));
    return (s & 0xFF) == 0xFF;
}

// An archive ring as the meter describes it in its memory.
struct ring {
    // write_index is the slot the next record goes to; sel1 and sel2 are the selection bytes that
    // decide which fields a record holds.
    uint32_t period, count, reclen, write_index, start;
    uint8_t sel1, sel2;
};

// arc is 0-based here. stat_d2 descriptors are 16 bytes from 128 with the write index at +9 and
// start at +13; serv descriptors are 20 bytes from 128 with start at +15, and keep their write
// index in 3-byte records from 64.
ring ring_of(const meter_image &img, int arc)
{
    if (img.fam().id == family_id::statd2) {
        const uint32_t d = 128 + 16 * static_cast<uint32_t>(arc);
        return {img.get_le(d + 3, 3), img.get_le(d + 7, 2), img.get(d + 6), img.get_le(d + 9, 2),
                img.get_le(d + 13, 2), img.get(d + 11), img.get(d + 12)};
    }
    const uint32_t d = 128 + 20 * static_cast<uint32_t>(arc);
    return {img.get_le(d + 3, 3), img.get_le(d + 7, 2), img.get(d + 6),
            img.get_le(64 + 3 * static_cast<uint32_t>(arc), 2), img.get_le(d + 15, 2), img.get(d + 11), img.get(d + 12)};
}

// Records lie back to back from start; callers reduce slot modulo count before calling.
uint32_t slot_addr(const ring &r, uint32_t slot) { return r.start + slot * r.reclen; }

// Valid records counted back from the newest, as a reader counts them.
uint32_t valid_run(const meter_image &img, const ring &r)
{
    // k = 1 is the newest slot, write_index - 1 wrapped: count 30, index 10 visits 9, 8, ... 0,
    // 29, ... and stops at the first record whose check fails, so the run never exceeds count.
    uint32_t u = 0;
    for (uint32_t k = 1; k <= r.count; ++k) {
        const uint32_t slot = (r.write_index + r.count - k) % r.count;
        if (!group_sums(img, slot_addr(r, slot), static_cast<int>(r.reclen)))
            break;
        ++u;
    }
    return u;
}

// Low nibble is units; the tens digit is masked so higher bits of the same byte, such as the year
// bits in the clock's day byte, don't enter: 0x21 and 0xA1 with mask 3 both give 21.
int bcd_value(uint8_t b, uint8_t tens_mask) { return (b & 0x0F) + 10 * ((b >> 4) & tens_mask); }

struct stamp {
    int month, day, hour, minute;
    // month·100 + day orders dates within one year: 31 December is 1231, 2 January 102.
    int month_day() const { return month * 100 + day; }
};

// Days from a fixed epoch for a Gregorian date; the year is taken to start in March so a leap day
// falls at its end, and only differences of results are used here.
int64_t days_from_civil(int y, int m, int d)
{
    y -= m <= 2;
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return int64_t{era} * 146097 + doe;
}

struct decoded {
    stamp when;
    int64_t volume;
    uint8_t notes;
};

// Walks the fields in the order the selection bits lay them out: temperature (2), flow (4), steam
// flow (4), volume (4), each only if selected, then the notes byte always, then date and time in
// BCD; volume -1 marks a record without one.
decoded decode(const meter_image &img, const ring &r, uint32_t slot)
{
    const uint32_t a = slot_addr(r, slot);
    uint32_t pos = 0;
    if (r.sel1 & datsel::temperature) pos += 2;
    if (r.sel1 & datsel::flow) pos += 4;
    if (r.sel1 & datsel::steam_flow) pos += 4;
    decoded d {};
    d.volume = -1;
    if (r.sel1 & datsel::volume) {
        d.volume = static_cast<int32_t>(img.get_le(a + pos, 4));
        pos += 4;
    }
    d.notes = img.get(a + pos++);
    if (r.sel1 & datsel::date) {
        // Day is stored before month, and minute before hour.
        d.when.day = bcd_value(img.get(a + pos), 3);
        d.when.month = bcd_value(img.get(a + pos + 1), 1);
        pos += 2;
    }
    if (r.sel2 & datsel::time) {
        d.when.minute = bcd_value(img.get(a + pos), 0x0F);
        d.when.hour = bcd_value(img.get(a + pos + 1), 3);
    }
    return d;
}

// records -1 leaves the count to the generator; 0 asks for empty rings.
struct gen_case {
    const family *fam;
    uint64_t seed;
    int records;
};

std::string name_of(const gen_case &c)
{
    return std::string(c.fam->name) + " seed " + std::to_string(c.seed) + " records " + std::to_string(c.records);
}

// Seeds and record counts give empty, single-record, partly filled and wrapped rings for all three
// families.
const gen_case generated[] = {
    {&statd2_family, 1, -1}, {&statd2_family, 4, -1}, {&statd2_family, 7, -1}, {&statd2_family, 9, 0},
    {&statd2_family, 2, 1},  {&statd2_family, 3, 300}, {&statd2_family, 5, 5000},
    {&serv_family, 1, -1},   {&serv_family, 3, 40},    {&serv_family, 4, 0},
    {&stat_family, 1, -1},   {&stat_family, 2, 17},    {&stat_family, 6, 0},  {&stat_family, 8, 2000},
};

TEST(SimulatorImage, EveryBlockHasItsMarkerAndSumsTo255)
{
    for (const gen_case &c : generated) {
        const meter_image img = generate_image(*c.fam, {c.seed, c.records});
        // The generated image has exactly the family's image size.
        ASSERT_EQ(img.bytes().size(), static_cast<std::size_t>(c.fam->image_size()));
        for (int k = 0; k < c.fam->block_count; ++k) {
            const uint8_t *b = img.block(k);
            // Every block starts with its family's marker and sums to 0xFF.
            ASSERT_EQ(b[0], c.fam->marker) << name_of(c) << " block " << k;
            ASSERT_EQ(sum8(b, static_cast<std::size_t>(c.fam->block_length)), 0xFF) << name_of(c) << " block " << k;
        }
    }
}

TEST(SimulatorImage, SameSeedGivesTheSameMemoryAndAnotherSeedAnother)
{
    for (const family *f : all_families) {
        // Generation depends only on the seed: seed 5 twice gives equal bytes, seed 6 different
        // ones.
        const auto a = generate_image(*f, {5, -1}).bytes();
        EXPECT_EQ(a, generate_image(*f, {5, -1}).bytes()) << f->name;
        EXPECT_NE(a, generate_image(*f, {6, -1}).bytes()) << f->name;
    }
}

TEST(SimulatorImage, Statd2ParameterGroupsAndDescriptorsCheck)
{
    for (uint64_t seed : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
        const meter_image img = generate_image(statd2_family, {seed, -1});
        // Each entry is a data field's address and length; its check byte follows, hence n + 1.
        const struct { uint32_t addr; int n; } groups[] = {{0, 4}, {5, 4}, {10, 1}, {12, 1}, {18, 2}, {21, 4}, {26, 1}, {32, 3}};
        for (auto g : groups)
            EXPECT_TRUE(group_sums(img, g.addr, g.n + 1)) << "seed " << seed << " group at " << g.addr;
        // Clock bytes from 21 are minute, hour, day and month in BCD, each within its range.
        EXPECT_LT(bcd_value(img.get(21), 0x0F), 60);
        EXPECT_LT(bcd_value(img.get(22), 3), 24);
        const int day = bcd_value(img.get(23), 3), month = bcd_value(img.get(24), 1);
        EXPECT_TRUE(day >= 1 && day <= 31 && month >= 1 && month <= 12) << day << "." << month;
        EXPECT_LE(img.get(26), 1) << "medium";

        // rings one after another from 256 in units of 64 bytes, inside the archive area
        uint32_t next = archive_area_start;
        // Each ring starts where the previous one ended, rounded up to whole 64-byte units: 1000
        // records of 16 bytes take 16000 bytes, 250 units, so a ring at 256 is followed by one at
        // 16256.
        for (int arc = 0; arc < 3; ++arc) {
            EXPECT_TRUE(group_sums(img, 128 + 16 * static_cast<uint32_t>(arc), 16)) << "seed " << seed << " arc " << arc;
            const ring r = ring_of(img, arc);
            EXPECT_EQ(r.start, next) << "seed " << seed << " arc " << arc;
            // An unused archive has record length 0, must have count 0 and takes no space.
            if (r.reclen == 0) {
                EXPECT_EQ(r.count, 0u);
                continue;
            }
            // The record length must be what record_length_for gives for the data the selection
            // bytes ask for.
            EXPECT_EQ(r.reclen, record_length_for(record_data_length(r.sel1, r.sel2)));
            EXPECT_GT(r.period, 0u);
            // The write index is a slot number, so it stays below count.
            EXPECT_LT(r.write_index, r.count);
            const uint32_t units = (r.count * r.reclen + 63) / 64;
            next += units * 64;
        }
        // All rings together must fit inside the archive area.
        EXPECT_LE(next, archive_area_start + archive_area_units * 64u);
    }
}

// Records of a ring, oldest first: in time order, the volume never going
// back, gaps no longer than a period and a power cut allow, and the newest
// no later than the meter's clock. Records carry no year: it is counted
// back from the clock's year (its last two bits are in the clock's day byte),
// one less each time the month and day jump forward going back in time.
void expect_ring_in_time_order(const meter_image &img, const ring &r, uint32_t u, const std::string &what)
{
    // A ring without valid records has nothing to order.
    if (u == 0)
        return;
    // The oldest valid record lies u slots behind the write index: count 30, index 10 and u 15
    // give slot 25.
    const uint32_t oldest = (r.write_index + r.count - u) % r.count;
    std::vector<decoded> recs;
    for (uint32_t j = 0; j < u; ++j)
        recs.push_back(decode(img, r, (oldest + j) % r.count));
    // Volume is a counter, so no record may hold less than the one before it.
    for (uint32_t j = 1; j < u; ++j)
        if (r.sel1 & datsel::volume)
            ASSERT_GE(recs[j].volume, recs[j - 1].volume) << what << " record " << j;
    if (!(r.sel1 & datsel::date) || !(r.sel2 & datsel::time))
        return;

    // The clock starts at 21 for stat_d2 and at 22 for serv; its bytes are minute, hour, day with
    // year bits on top, and month.
    const uint32_t clock_at = img.fam().id == family_id::statd2 ? 21 : 22;
    const stamp clock {bcd_value(img.get(clock_at + 3), 1), bcd_value(img.get(clock_at + 2), 3),
                       bcd_value(img.get(clock_at + 1), 3), bcd_value(img.get(clock_at), 0x0F)};
    // The day byte's top two bits are the year modulo 4; added to 2020, itself divisible by 4,
    // they give a year with the same leap days.
    int year = 2020 + (img.get(clock_at + 2) >> 6);
    int later = clock.month_day();
    std::vector<int64_t> minutes(u);
    // Walks newest to oldest: when a record's month-day is later than that of the record after it,
    // it belongs to the previous year, e.g. 1231 before a newer 102.
    for (uint32_t j = u; j-- > 0;) {
        const stamp &w = recs[j].when;
        if (w.month_day() > later)
            --year;
        later = w.month_day();
        minutes[j] = days_from_civil(year, w.month, w.day) * 1440 + w.hour * 60 + w.minute;
    }
    // Longest allowed gap in minutes: the period plus a 12-hour power cut plus one minute; a 3600
    // s period gives 60 + 720 + 1 = 781.
    const int64_t longest = static_cast<int64_t>(r.period / 60) + 12 * 60 + 1;
    for (uint32_t j = 1; j < u; ++j) {
        ASSERT_GE(minutes[j] - minutes[j - 1], 0) << what << " record " << j;
        ASSERT_LE(minutes[j] - minutes[j - 1], longest) << what << " record " << j;
    }
    // The clock's minutes use the clock's own year, the year the walk back began from.
    const int64_t now = days_from_civil(2020 + (img.get(clock_at + 2) >> 6), clock.month, clock.day) * 1440 +
                        clock.hour * 60 + clock.minute;
    EXPECT_GE(now - minutes[u - 1], 0) << what << ": the newest record is later than the clock";
    EXPECT_LE(now - minutes[u - 1], longest) << what;
}

TEST(SimulatorImage, RingsHoldTheRecordsWrittenInTimeOrder)
{
    for (const gen_case &c : generated) {
        // stat images keep no descriptors for ring_of to read;
        // StatRingEndsAtTheWritePositionOfBlockZero covers that family.
        if (c.fam->id == family_id::stat)
            continue;
        const meter_image img = generate_image(*c.fam, {c.seed, c.records});
        bool any_power_event = false;
        for (int arc = 0; arc < 3; ++arc) {
            const ring r = ring_of(img, arc);
            const std::string what = name_of(c) + " arc " + std::to_string(arc + 1);
            if (r.count == 0)
                continue;
            const uint32_t u = valid_run(img, r);
            // With a record count asked for, each ring holds that many or is full; by default only
            // the first archive must be full and the others just non-empty.
            if (c.records >= 0)
                EXPECT_EQ(u, std::min<uint32_t>(static_cast<uint32_t>(c.records), r.count)) << what;
            else if (arc == 0)
                EXPECT_EQ(u, r.count) << what << ": the first archive is full";
            else
                EXPECT_GT(u, 0u) << what;
            expect_ring_in_time_order(img, r, u, what);
            // everything after the written records is erased memory
            if (u < r.count) {
                const uint32_t gap_slot = r.write_index;
                for (uint32_t i = 0; i < r.reclen; ++i)
                    ASSERT_EQ(img.get(slot_addr(r, gap_slot) + i), 0xFF) << what;
            }
            for (uint32_t j = 0; j < u; ++j)
                any_power_event |= (decode(img, r, (r.write_index + r.count - u + j) % r.count).notes & 0x50) != 0;
        }
        if (c.records != 0)
            EXPECT_TRUE(any_power_event) << name_of(c) << ": no power-on or power-off note anywhere";
    }
}

TEST(SimulatorImage, StatRingEndsAtTheWritePositionOfBlockZero)
{
    // 960 slots of 32 bytes: at and past 960 records the ring holds 960 valid ones while the write
    // position wraps, so 2000 records leave it at record 80.
    const struct { uint64_t seed; int records; uint32_t valid; } cases[] = {
        {1, 0, 0}, {2, 17, 17}, {3, 959, 959}, {4, 960, 960}, {5, 2000, 960}};
    for (auto c : cases) {
        const meter_image img = generate_image(stat_family, {c.seed, c.records});
        // The write position is a little-endian address in bytes 1..2 of block 0: 256 when empty,
        // then 32 per record, so 17 records give 256 + 544 = 800.
        const uint32_t w = img.block(0)[1] | (img.block(0)[2] << 8);
        ASSERT_GE(w, 256u);
        const uint32_t n = (w - 256) / 32;
        EXPECT_EQ(n, static_cast<uint32_t>(c.records % 960)) << c.records;
        uint32_t u = 0;
        // Counts back from slot n - 1 while records check, as valid_run does for descriptor rings.
        while (u < 960 && group_sums(img, ((n + 960 - 1 - u) % 960) * 32, 32))
            ++u;
        EXPECT_EQ(u, c.valid) << c.records;
    }
}

// A data set holding the image, as after a download.
struct held {
    // Loads the image bytes into a held set under the engine of its family, as a download would
    // leave them.
    explicit held(const meter_image &img, uint8_t kind = t5::kind_archive)
        : set(kind, engine_of(img.fam()), img.bytes())
    {
    }
    readers_test::held_set set;
};

TEST(SimulatorImage, TheLibraryReadsEveryGeneratedStatd2Record)
{
    for (uint64_t seed : {1, 2, 3, 4, 7}) {
        const meter_image img = generate_image(statd2_family, {seed, -1});
        held h(img);
        bool ok = false;
        t5_params_rec p {};
        ASSERT_TRUE(t5statd2_getparams(h.set.handle, &p, &ok));
        EXPECT_TRUE(ok) << "seed " << seed;
        const double clock_time = p.clock_time;  // the packed record's double is 4-aligned: copy, don't bind
        EXPECT_GE(clock_time, 0.0);
        int32_t serial = -1;
        ASSERT_TRUE(t5statd2_getarc_serial(h.set.handle, &serial, &ok));
        EXPECT_TRUE(ok);
        EXPECT_GT(serial, 0);
        for (uint8_t arc = 1; arc <= 3; ++arc) {
            t5_arcdescr d {};
            ASSERT_TRUE(t5statd2_getarcdescr(h.set.handle, &d, arc, &ok));
            ASSERT_TRUE(ok) << "seed " << seed << " arc " << int(arc);
            // ring_of takes arc 0-based, the library 1-based.
            const ring r = ring_of(img, arc - 1);
            EXPECT_EQ(static_cast<uint32_t>(d.period), r.period);
            EXPECT_EQ(static_cast<uint32_t>(d.reccount), r.count);
            EXPECT_EQ(d.startaddr, r.start);
            int32_t used = -1;
            ASSERT_TRUE(t5statd2_getusedrecs(h.set.handle, &used, arc));
            EXPECT_EQ(static_cast<uint32_t>(used), r.count ? valid_run(img, r) : 0u);
            for (int32_t j = 0; j < used; ++j) {
                uint8_t buf[32];
                // Only ok is checked for each record, not the bytes read.
                ASSERT_TRUE(t5statd2_getarcrec(h.set.handle, j, buf, 32, arc, &ok));
                ASSERT_TRUE(ok) << "seed " << seed << " arc " << int(arc) << " record " << j;
            }
        }
    }
}

TEST(SimulatorImage, TheLibraryReadsServAndStatMemory)
{
    const meter_image serv = generate_image(serv_family, {2, -1});
    {
        held h(serv);
        bool ok = false;
        t5_serv_params_rec p {};
        ASSERT_TRUE(t5serv_getparams(h.set.handle, &p, &ok));
        EXPECT_TRUE(ok);
        EXPECT_EQ(p.format1, 1);
        EXPECT_EQ(p.format2, 1);
        const double clock_time = p.clock_time;  // the packed record's double is 4-aligned: copy, don't bind
        EXPECT_GE(clock_time, 0.0);
        for (uint8_t arc = 1; arc <= 3; ++arc) {
            t5_arcdescr d {};
            ASSERT_TRUE(t5serv_getarcdescr(h.set.handle, &d, arc, &ok));
            EXPECT_TRUE(ok) << int(arc);
            int32_t used = -1;
            ASSERT_TRUE(t5serv_getusedrecs(h.set.handle, &used, arc));
            // With the default seed every serv archive must hold records, and the library's count
            // must match the run counted back from the write index.
            EXPECT_EQ(static_cast<uint32_t>(used), valid_run(serv, ring_of(serv, arc - 1))) << int(arc);
            EXPECT_GT(used, 0);
        }
    }
    const meter_image stat = generate_image(stat_family, {3, 100});
    held h(stat);
    int32_t used = -1;
    ASSERT_TRUE(t5stat_getusedrecs(h.set.handle, &used));
    // The stat reader must count the 100 records asked for, each read back valid.
    EXPECT_EQ(used, 100);
    for (int32_t j = 0; j < used; ++j) {
        tstat_rec rec {};
        ASSERT_TRUE(t5stat_getarcrec(h.set.handle, j, &rec));
        ASSERT_TRUE(rec.valid) << j;
    }
}

TEST(SimulatorModel, EraseEmptiesEveryArchiveAndKeepsTheRest)
{
    for (const family *f : all_families) {
        meter_image img = generate_image(*f, {3, -1});
        const std::vector<uint8_t> before = img.bytes();
        // Erasing must keep every block sealed and, for descriptor families, keep the layout while
        // emptying the rings.
        erase_archives(img);
        for (int k = 0; k < f->block_count; ++k)
            ASSERT_EQ(sum8(img.block(k), static_cast<std::size_t>(f->block_length)), 0xFF) << f->name << " block " << k;
        if (f->id == family_id::stat) {
            // The write position goes back to 256, its value for an empty ring.
            EXPECT_EQ(img.block(0)[1] | (img.block(0)[2] << 8), 256);
            for (uint32_t r = 0; r < 960; ++r)
                ASSERT_FALSE(group_sums(img, r * 32, 32)) << r;
            continue;
        }
        for (int arc = 0; arc < 3; ++arc) {
            const ring r = ring_of(img, arc);
            EXPECT_EQ(r.write_index, 0u) << f->name;
            if (r.count)
                EXPECT_EQ(valid_run(img, r), 0u) << f->name << " arc " << arc;
            // Layout read from the bytes saved before erasing: only the write index and records
            // may change.
            const ring was = ring_of(meter_image(*f, before), arc);
            EXPECT_EQ(r.period, was.period);
            EXPECT_EQ(r.count, was.count);
            EXPECT_EQ(r.start, was.start);
        }
        if (f->id == family_id::statd2) {
            EXPECT_TRUE(group_sums(img, 128, 16) && group_sums(img, 144, 16) && group_sums(img, 160, 16));
            // The 36 parameter bytes must be unchanged by erasing.
            for (uint32_t a = 0; a < 36; ++a)
                ASSERT_EQ(img.get(a), meter_image(*f, before).get(a)) << "parameter byte " << a;
        } else {
            // serv keeps its write indexes in 3-byte records at 64, 67 and 70, each of which must
            // still check after going to 0.
            EXPECT_TRUE(group_sums(img, 64, 3) && group_sums(img, 67, 3) && group_sums(img, 70, 3));
        }
    }
}

// The host's descriptor block (built by the library) taken into the
// meter's memory reads back, through the library's readers, as what was
// written, with the write index at 0 and the clock set.
TEST(SimulatorModel, ConfigurationWriteReadsBackThroughTheLibrary)
{
    // Starts follow ring sizes rounded to 64: 256 + 1000·16 = 16256, and 16256 + 500·32 = 32256;
    // the write indexes 77 and 5 here must not reach the meter.
    t5_arcdescr d[3] = {};
    d[0] = {3600, 1000, 16, 77, 0x94, 0x05, 0, 0, 256};
    d[1] = {86400, 500, 32, 5, 0x9E, 0x07, 0, 0, 16256};
    d[2] = {61, 300, 8, 0, 0x10, 0x00, 0, 0, 32256};
    std::tm now {};
    now.tm_year = 2024 - 1900;
    // tm_mon counts from 0, so 11 is December and reads back as month 12.
    now.tm_mon = 11;
    now.tm_mday = 31;
    now.tm_hour = 23;
    now.tm_min = 58;
    now.tm_sec = 7;
    const std::vector<uint8_t> block = t5::descriptor_block(d, now);
    // The block is copied into a zero-filled 64-byte array, the form apply_descriptor_block takes.
    std::array<uint8_t, 64> b {};
    std::copy(block.begin(), block.end(), b.begin());

    struct { const family *fam; bool (*get)(uint8_t, t5_arcdescr *, uint8_t, bool *); } cases[] = {
        {&statd2_family, &t5statd2_getarcdescr}, {&serv_family, &t5serv_getarcdescr}};
    for (auto c : cases) {
        meter_image img = generate_image(*c.fam, {4, -1});
        // Erased first so every archive starts empty; the part after the loop applies the block to
        // a non-erased image to check the clock.
        erase_archives(img);
        apply_descriptor_block(img, b);
        held h(img);
        for (uint8_t arc = 1; arc <= 3; ++arc) {
            t5_arcdescr got {};
            bool ok = false;
            ASSERT_TRUE(c.get(h.set.handle, &got, arc, &ok));
            ASSERT_TRUE(ok) << c.fam->name << " arc " << int(arc);
            const t5_arcdescr &want = d[arc - 1];
            EXPECT_EQ(got.period, want.period) << c.fam->name << " arc " << int(arc);
            EXPECT_EQ(got.reccount, want.reccount);
            EXPECT_EQ(got.reclen, want.reclen);
            EXPECT_EQ(got.writeindex, 0) << "a new configuration starts at slot 0";
            EXPECT_EQ(got.datsel1, want.datsel1);
            EXPECT_EQ(got.datsel2, want.datsel2);
            EXPECT_EQ(got.startaddr, want.startaddr);
        }
        // Taking the configuration must leave every block sealed.
        for (int k = 0; k < c.fam->block_count; ++k)
            ASSERT_EQ(sum8(img.block(k), static_cast<std::size_t>(c.fam->block_length)), 0xFF) << k;
    }

    meter_image img = generate_image(statd2_family, {4, -1});
    apply_descriptor_block(img, b);
    held h(img);
    t5_params_rec p {};
    bool ok = false;
    ASSERT_TRUE(t5statd2_getparams(h.set.handle, &p, &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(p.clock_month, 12);
    EXPECT_EQ(p.clock_day, 31);
    // clock_time is a fraction of a day: 23:58 gives 23/24 + 58/1440, and the tight tolerance
    // leaves no room for the 7 seconds.
    EXPECT_NEAR(p.clock_time, 23.0 / 24 + 58.0 / 1440, 1e-9);
}

// A configuration write that keeps the rings where they were still starts
// them empty: no record of the old layout may pass for one of the new.
TEST(SimulatorModel, ConfigurationWriteEmptiesTheRings)
{
    for (const family *f : {&statd2_family, &serv_family}) {
        meter_image img = generate_image(*f, {4, -1});
        t5_arcdescr d[3] = {};
        for (int arc = 0; arc < 3; ++arc) {
            const ring r = ring_of(img, arc);
            if (arc == 0)  // full and wrapped: from slot 0 on, the old records would read as new ones
                ASSERT_GT(valid_run(img, {r.period, r.count, r.reclen, 0, r.start, r.sel1, r.sel2}), 0u) << f->name;
            d[arc] = {static_cast<int32_t>(r.period), static_cast<int32_t>(r.count), static_cast<uint8_t>(r.reclen), 0,
                      r.sel1, r.sel2, 0, 0, static_cast<uint16_t>(r.start)};
        }
        std::tm now {};
        now.tm_year = 2026 - 1900;
        // 1 January 2026 at 00:00, with tm_mon and the time fields left at 0.
        now.tm_mday = 1;
        const std::vector<uint8_t> block = t5::descriptor_block(d, now);
        std::array<uint8_t, 64> b {};
        std::copy(block.begin(), block.end(), b.begin());
        apply_descriptor_block(img, b);
        for (int arc = 0; arc < 3; ++arc) {
            const ring r = ring_of(img, arc);
            EXPECT_EQ(r.count, static_cast<uint32_t>(d[arc].reccount)) << f->name;
            if (r.count)
                EXPECT_EQ(valid_run(img, r), 0u) << f->name << " arc " << arc;
        }
        for (int k = 0; k < f->block_count; ++k)
            ASSERT_EQ(sum8(img.block(k), static_cast<std::size_t>(f->block_length)), 0xFF) << k;
    }
}

// The log lines of a configuration write, decoded from the block the
// library builds.
TEST(SimulatorModel, ConfigurationWriteIsLoggedInPlainNumbers)
{
    t5_arcdescr d[3] = {};
    d[0] = {3600, 1000, 16, 77, 0x94, 0x05, 0, 0, 256};
    d[1] = {86400, 500, 32, 5, 0x9E, 0x07, 0, 0, 16256};
    d[2] = {61, 300, 8, 0, 0x10, 0x00, 0, 0, 32256};
    // The year-mod-4 on each clock line is the year modulo 4: 2024 gives 0 and 2003 gives 3; time
    // and date print as two digits each.
    const struct {
        int year, month, day, hour, minute, second;
        const char *clock;
    } clocks[] = {
        {2024, 12, 31, 23, 58, 7, "descr-clock 23:58:07 31.12 year-mod-4 0"},
        {2003, 3, 9, 0, 0, 59, "descr-clock 00:00:59 09.03 year-mod-4 3"},
    };
    for (const auto &c : clocks) {
        std::tm now {};
        now.tm_year = c.year - 1900;
        now.tm_mon = c.month - 1;
        now.tm_mday = c.day;
        now.tm_hour = c.hour;
        now.tm_min = c.minute;
        now.tm_sec = c.second;
        const std::vector<uint8_t> block = t5::descriptor_block(d, now);
        std::array<uint8_t, 64> b {};
        std::copy(block.begin(), block.end(), b.begin());
        const std::vector<std::string> want = {
            "descr-arc 1 period 3600 reclen 16 count 1000 datsel 94 05 00 start 256 check ok",
            "descr-arc 2 period 86400 reclen 32 count 500 datsel 9e 07 00 start 16256 check ok",
            "descr-arc 3 period 61 reclen 8 count 300 datsel 10 00 00 start 32256 check ok",
            c.clock,
        };
        EXPECT_EQ(describe_descriptor_block(b), want);
        // Archive 2's entry starts at 20 and its count's low byte sits at +7, so flipping bit 0
        // turns 500 into 501 and makes its check fail.
        b[20 + 7] ^= 1;  // archive 2's record count
        EXPECT_EQ(describe_descriptor_block(b)[1], "descr-arc 2 period 86400 reclen 32 count 501 datsel 9e 07 00 start 16256 check bad");
    }
}

TEST(SimulatorModel, CurrentValuesAnswerChecksAndCarriesTheSerialNumber)
{
    const meter_image img = generate_image(statd2_family, {6, -1});
    // The serial number is the 3-byte little-endian value at 32 of the stat_d2 image.
    const int32_t archive_serial = static_cast<int32_t>(img.get_le(32, 3));
    // Answers of 22 and 26 bytes; byte 0 must give the length and byte 1 the family's
    // current-values id.
    const struct { const family *fam; int length; } cases[] = {
        {&statd2_family, 22}, {&statd2_family, 26}, {&serv_family, 26}, {&stat_family, 22}};
    for (auto c : cases) {
        const meter_image m = c.fam->id == family_id::statd2 ? img : generate_image(*c.fam, {6, -1});
        const std::vector<uint8_t> a = curvals_answer(m, c.length);
        ASSERT_EQ(a.size(), static_cast<std::size_t>(c.length));
        EXPECT_EQ(a[0], c.length);
        EXPECT_EQ(a[1], c.fam->curvals_id);
        // The first 22 bytes form one checked group; a 26-byte answer carries a second 4-byte
        // group after it.
        EXPECT_EQ(sum8(a.data(), 22), 0xFF) << c.fam->name;
        if (c.length == 26)
            EXPECT_EQ(sum8(a.data() + 22, 4), 0xFF) << c.fam->name;
    }
    // the library's reader takes the stat_d2 answer as a meter's
    std::vector<uint8_t> buffer = curvals_answer(img, 26);
    // Padded with zeros to 100 bytes before being held as a current-values set.
    buffer.resize(100, 0);
    readers_test::held_set answer(t5::kind_curvals, t5::statd2_engine(), buffer);
    t5_curvals_rec v {};
    bool ok = false;
    ASSERT_TRUE(t5statd2_getcurvals(answer.handle, &v, &ok));
    EXPECT_TRUE(ok);
    // The answer's v2_5 must equal the 4-byte value at byte 0 of the image.
    EXPECT_EQ(v.v2_5, img.get_le(0, 4)) << "the volume counter of the parameter block";
    int32_t serial = -1;
    ASSERT_TRUE(t5statd2_getserial(answer.handle, &serial, &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(serial, archive_serial);
}

class SimulatorArchiveFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The directory name joins the process id and the test name, so separate runs and tests
        // don't share files.
        dir_ = std::filesystem::temp_directory_path() /
               ("tovra-sim-file-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string file(const std::string &name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

TEST_F(SimulatorArchiveFile, DumpHasTheFamilyLayoutAndReadsBack)
{
    const struct { const family *fam; uintmax_t size; } cases[] = {
        {&statd2_family, 36900}, {&serv_family, 36936}, {&stat_family, 34596}};
    for (auto c : cases) {
        const meter_image img = generate_image(*c.fam, {8, -1});
        const std::string path = file(std::string(c.fam->name) + ".bin");
        std::string error;
        ASSERT_TRUE(write_archive_file(path, img, error)) << error;
        EXPECT_EQ(std::filesystem::file_size(path), c.size) << c.fam->name;
        std::ifstream in(path, std::ios::binary);
        uint8_t sig[7];
        // The first 7 bytes of the dump are the family's signature.
        in.read(reinterpret_cast<char *>(sig), 7);
        EXPECT_TRUE(std::equal(sig, sig + 7, c.fam->signature.begin())) << c.fam->name;

        // nullptr asks for no particular family.
        auto back = read_archive_file(path, nullptr, error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(back->fam, c.fam) << "the size tells the family";
        EXPECT_TRUE(back->signature_matches);
        EXPECT_FALSE(back->extended);
        EXPECT_EQ(back->image, img.bytes());
    }
}

TEST_F(SimulatorArchiveFile, TheLibraryLoadsTheDump)
{
    const meter_image img = generate_image(statd2_family, {9, -1});
    const std::string path = file("meter.st5");
    std::string error;
    ASSERT_TRUE(write_archive_file(path, img, error)) << error;
    t5_shortstring name {}, loaded {};
    name.len = static_cast<uint8_t>(path.size());
    std::memcpy(name.text, path.data(), path.size());
    bool ok = false;
    // handle starts at 200 so the test relies on t5_load_arc to set it.
    uint8_t handle = 200;
    ASSERT_EQ(t5_load_arc(&name, &loaded, 255, &ok, T5_TYPE_STATD2, &handle), T5_START_OK);
    EXPECT_TRUE(ok);
    // The loaded set holds exactly the image, without the file's signature bytes.
    EXPECT_EQ(t5::data_set_at(handle)->image, img.bytes());
    t5_free_data(handle);
}

TEST_F(SimulatorArchiveFile, SizesDecideWhatIsAccepted)
{
    const meter_image img = generate_image(statd2_family, {2, -1});
    const std::string plain = file("plain.st5");
    std::string error;
    ASSERT_TRUE(write_archive_file(plain, img, error)) << error;
    std::ifstream in(plain, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};

    // Builds a variant of the dump: extra ≥ 0 appends zeros, a negative extra cuts bytes from the
    // end, and spoil flips the first signature byte.
    auto variant = [&](const std::string &name, long extra, bool spoil_signature) {
        std::vector<char> b = bytes;
        if (extra >= 0)
            b.insert(b.end(), static_cast<std::size_t>(extra), '\0');
        else
            b.resize(b.size() - static_cast<std::size_t>(-extra));
        if (spoil_signature)
            b[0] ^= 0x55;
        std::ofstream(file(name), std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
        return file(name);
    };
    // 32·36 extra bytes are accepted as extended and 35 trailing bytes tolerated, while one byte
    // short or exactly 36 extra are refused; a wrong signature is accepted but flagged, and asking
    // for serv refuses a stat_d2-sized file.
    const struct {
        const char *name;
        long extra;
        bool spoil;
        const family *wanted;
        bool accepted, extended, signature;
    } cases[] = {
        {"extended", 32 * 36, false, nullptr, true, true, true},
        {"trailing", 35, false, nullptr, true, false, true},
        {"short", -1, false, nullptr, false, false, false},
        {"record_more", 36, false, nullptr, false, false, false},
        {"foreign_signature", 0, true, nullptr, true, false, false},
        {"other_family", 0, false, &serv_family, false, false, false},
        {"named_family", 0, false, &statd2_family, true, false, true},
    };
    for (auto c : cases) {
        const std::string path = variant(c.name, c.extra, c.spoil);
        error.clear();
        auto got = read_archive_file(path, c.wanted, error);
        ASSERT_EQ(got.has_value(), c.accepted) << c.name << ": " << error;
        if (!got) {
            // Every refusal comes with a message.
            EXPECT_FALSE(error.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(got->fam, &statd2_family) << c.name;
        EXPECT_EQ(got->extended, c.extended) << c.name;
        EXPECT_EQ(got->signature_matches, c.signature) << c.name;
        // Every accepted variant yields the same image bytes, whatever was appended or spoiled.
        EXPECT_EQ(got->image, img.bytes()) << c.name;
    }
}

}  // namespace
