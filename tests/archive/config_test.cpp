// The archive configuration of the settings tab on its own: the operator's
// changes of an archive, the balancing of the memory shares, record lengths,
// counts, start addresses and label texts, and filling from read
// descriptors. Every expected value is worked out by hand.
#include <gtest/gtest.h>

#include "arcconfig.h"

namespace {

using namespace t5::archive;

struct expected_archive {
    int share;
    int32_t period;
    uint8_t reclen;
    int32_t reccount;
    uint16_t start;
    uint8_t datsel1, datsel2;
    const char *share_label;
    const char *reach_label;
};

void expect_archive(const archive_config &c, int n, const expected_archive &e, const std::string &where)
{
    SCOPED_TRACE(where + ", archive " + std::to_string(n));
    EXPECT_EQ(c.controls(n).share, e.share);
    const t5_arcdescr &d = c.working(n);
    EXPECT_EQ(d.period, e.period);
    EXPECT_EQ(d.reclen, e.reclen);
    EXPECT_EQ(d.reccount, e.reccount);
    EXPECT_EQ(d.startaddr, e.start);
    EXPECT_EQ(d.datsel1, e.datsel1);
    EXPECT_EQ(d.datsel2, e.datsel2);
    EXPECT_EQ(d.datsel3, 0);
    EXPECT_EQ(c.share_label(n), e.share_label);
    EXPECT_EQ(c.reach_label(n), e.reach_label);
}

bool same(const std::array<t5_arcdescr, 3> &a, const std::array<t5_arcdescr, 3> &b)
{
    for (size_t i = 0; i < 3; ++i) {
        const t5_arcdescr &x = a[i], &y = b[i];
        if (x.period != y.period || x.reccount != y.reccount || x.reclen != y.reclen ||
            x.writeindex != y.writeindex || x.datsel1 != y.datsel1 || x.datsel2 != y.datsel2 ||
            x.datsel3 != y.datsel3 || x.datsel4 != y.datsel4 || x.startaddr != y.startaddr)
            return false;
    }
    return true;
}

const datsel_items none {};
const datsel_items date_time {false, false, false, true, true, false};

TEST(ArchiveConfig, DesignDefaults)
{
    t5::lang::localization loc(t5::lang::lorvex_pool());
    const archive_config c(loc);
    // Total volume, date, time and the abnormal byte: 2 + 1 + 4 + 2 + 2 = 11
    // bytes, 16-byte records; 46 units = 2944 bytes = 184 records of a day.
    expect_archive(c, 1, {46, 86400, 16, 184, 256, 0x90, 0x05, "Доля первого архива: 9.35 %", "Архив за 184 суток "},
                   "defaults");
    // 446 units = 28544 bytes = 1784 hourly records = 74 days 8 hours.
    expect_archive(c, 2,
                   {446, 3600, 16, 1784, 3200, 0x90, 0x05, "Доля второго архива: 90.65 %", "Архив за 74 суток 8 часов "},
                   "defaults");
    expect_archive(c, 3, {0, 60, 0, 0, 31744, 0x8C, 0x05, "Доля третьего архива: 0.00 %", "АРХИВ ОТКЛЮЧЕН"},
                   "defaults");
    EXPECT_EQ(c.controls(1), (archive_controls {24, 0, 0, 46, {false, false, true, true, true, false}}));
    EXPECT_EQ(c.controls(3), (archive_controls {0, 1, 0, 0, {true, true, false, true, true, false}}));
}

// One operator action on archive n, from the state the previous rows left.
struct step {
    const char *what;
    int n;
    archive_controls set;
    int shares[3];  // after the action
};

TEST(ArchiveConfig, SharesBalanceAcrossTheCycleAfterTheChangedArchive)
{
    t5::lang::localization loc(t5::lang::lorvex_pool());
    archive_config c(loc);
    const datsel_items totals {false, false, true, true, true, false};
    const datsel_items flows {true, true, false, true, true, false};
    const step steps[] = {
        // 46 + 446 + 0 = 492: archive 1 up by 50 takes 50 from archive 2.
        {"1 up by 50", 1, {24, 0, 0, 96, totals}, {96, 396, 0}},
        {"2 down", 2, {1, 0, 0, 30, totals}, {96, 30, 0}},
        {"3 up, fits", 3, {0, 1, 0, 366, flows}, {96, 30, 366}},
        // 200 + 30 + 366 = 596: 104 too many; archive 2 gives its 30, archive 3 the other 74.
        {"1 past 2's share", 1, {24, 0, 0, 200, totals}, {200, 0, 292}},
        // 200 + 100 + 292 = 592: archive 3 follows archive 2 and gives all 100.
        {"2 from 3", 2, {1, 0, 0, 100, totals}, {200, 100, 192}},
        // 200 + 300 + 192 = 692: archive 3 gives 192, archive 1 the other 8.
        {"2 past 3's share", 2, {1, 0, 0, 300, totals}, {192, 300, 0}},
        // 192 + 300 + 492 = 984: archive 1 gives 192, archive 2 the other 300.
        {"3 takes everything", 3, {0, 1, 0, 492, flows}, {0, 0, 492}},
        // 0 + 10 + 492 = 502: archive 3 follows archive 2 and gives the 10.
        {"2 up by 10", 2, {1, 0, 0, 10, totals}, {0, 10, 482}},
        // Values beyond the scroll bar stop at its ends.
        {"1 beyond the end", 1, {24, 0, 0, 600, totals}, {492, 0, 0}},
        {"1 below 0", 1, {24, 0, 0, -5, totals}, {0, 0, 0}},
    };
    for (const step &s : steps) {
        c.change(s.n, s.set);
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(c.controls(n).share, s.shares[n - 1]) << s.what << ", archive " << n;
    }
}

TEST(ArchiveConfig, ChangesOfOneArchive)
{
    t5::lang::localization loc(t5::lang::lorvex_pool());
    const struct {
        const char *what;
        int n;
        archive_controls set;
        archive_controls shown;  // the controls afterwards
        expected_archive result;
    } cases[] = {
        {"period 0:00:00 turns into one second", 1, {0, 0, 0, 46, date_time}, {0, 0, 1, 46, date_time},
         // date and time: 7 bytes, 8-byte records; 2944 bytes = 368 seconds
         {46, 1, 8, 368, 256, 0x80, 0x05, "Доля первого архива: 9.35 %", "Архив за 6 минут "}},
        {"period beyond the spin edits", 1, {30, 75, 99, 46, date_time}, {24, 59, 59, 46, date_time},
         // 89999 s x 368 = 33119632 s = 383 days 7 hours (and 53 minutes, not shown)
         {46, 89999, 8, 368, 256, 0x80, 0x05, "Доля первого архива: 9.35 %", "Архив за 383 суток 7 часов "}},
        {"share 0 switches the archive off", 2, {1, 0, 0, 0, date_time}, {1, 0, 0, 0, date_time},
         {0, 3600, 0, 0, 3200, 0x80, 0x05, "Доля второго архива: 0.00 %", "АРХИВ ОТКЛЮЧЕН"}},
        // 446 units of 8-byte records: 3568 records = 3568 hours.
        {"hourly, 8-byte records, 446 units", 2, {1, 0, 0, 446, date_time}, {1, 0, 0, 446, date_time},
         {446, 3600, 8, 3568, 3200, 0x80, 0x05, "Доля второго архива: 90.65 %", "Архив за 148 суток 16 часов "}},
        // Nothing selected: 3 bytes, 4-byte records; 640 bytes = 160 records.
        // Archive 1, next after 3, gives the 10 units archive 3 takes.
        {"each minute, 4-byte records, 10 units", 3, {0, 1, 0, 10, none}, {0, 1, 0, 10, none},
         {10, 60, 4, 160, 31104, 0x00, 0x04, "Доля третьего архива: 2.03 %", "Архив за 2 часов 40 минут "}},
        // 3600 s x 4 records of 16 bytes: no days, so 0 minutes are written.
        {"whole hours", 3, {1, 0, 0, 1, {true, true, false, false, false, false}},
         {1, 0, 0, 1, {true, true, false, false, false, false}},
         {1, 3600, 16, 4, 31680, 0x0C, 0x04, "Доля третьего архива: 0.20 %", "Архив за 4 часов 0 минут "}},
        {"under a minute", 3, {0, 0, 10, 1, {true, true, false, false, false, false}},
         {0, 0, 10, 1, {true, true, false, false, false, false}},
         {1, 10, 16, 4, 31680, 0x0C, 0x04, "Доля третьего архива: 0.20 %", "Архив за 0 минут "}},
    };
    for (const auto &t : cases) {
        archive_config c(loc);
        c.change(t.n, t.set);
        EXPECT_EQ(c.controls(t.n), t.shown) << t.what;
        expect_archive(c, t.n, t.result, t.what);
    }
}

TEST(ArchiveConfig, OneChangeEqualsMovingTheControlsOneByOne)
{
    t5::lang::localization loc(t5::lang::lorvex_pool());
    archive_config at_once(loc), by_hand(loc);
    const archive_controls target {2, 30, 15, 300, {true, false, true, false, true, true}};
    at_once.change(3, target);
    by_hand.set_period(3, 0, 0, 0);  // passes through the 0:00:00 rule
    by_hand.set_period(3, 2, 30, 15);
    by_hand.set_share(3, 300);
    by_hand.set_item(3, item_flow, true);
    by_hand.set_item(3, item_steam_flow, false);
    by_hand.set_item(3, item_total_volume, true);
    by_hand.set_item(3, item_time, false);
    by_hand.set_item(3, item_steam_temperature, true);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(at_once.controls(n), by_hand.controls(n)) << n;
        EXPECT_EQ(at_once.reach_label(n), by_hand.reach_label(n)) << n;
    }
    EXPECT_TRUE(same(at_once.working(), by_hand.working()));
    // 300 units of archive 3 come out of archive 1 (46) and archive 2 (254 of 446).
    EXPECT_EQ(at_once.controls(1).share, 0);
    EXPECT_EQ(at_once.controls(2).share, 192);
    // flow, volume, date, temperature: 3 + 4 + 4 + 2 + 2 = 15 bytes, 16-byte
    // records; 19200 bytes = 1200 records of 9015 s = 125 days 5 hours.
    const t5_arcdescr &d = at_once.working(3);
    EXPECT_EQ(d.period, 9015);
    EXPECT_EQ(d.datsel1, 0x96);
    EXPECT_EQ(d.datsel2, 0x04);
    EXPECT_EQ(d.reclen, 16);
    EXPECT_EQ(d.reccount, 1200);
    EXPECT_EQ(d.startaddr, 256 + 192 * 64);
    EXPECT_EQ(at_once.reach_label(3), "Архив за 125 суток 5 часов ");
}

TEST(ArchiveConfig, DataLengthsAndRecordLengths)
{
    const struct {
        datsel_items items;
        int data_length;
        uint8_t reclen;
    } selections[] = {
        {none, 3, 4},
        {{false, false, false, false, true, false}, 5, 8},   // date
        {{false, false, false, false, false, true}, 5, 8},   // temperature
        {{true, false, false, false, false, false}, 7, 8},   // flow
        {date_time, 7, 8},
        {{false, false, false, true, true, true}, 9, 16},    // time, date, temperature
        {{true, true, false, false, false, false}, 11, 16},  // both flows
        {{true, true, true, false, false, false}, 15, 16},
        {{true, true, true, true, false, false}, 17, 32},
        {{true, true, true, true, true, true}, 21, 32},      // everything
    };
    for (const auto &s : selections) {
        EXPECT_EQ(data_length(s.items), s.data_length);
        EXPECT_EQ(record_length(s.data_length), s.reclen) << s.data_length;
    }

    const struct {
        int data_length;
        uint8_t reclen;
        bool too_large;
    } lengths[] = {
        {0, 0, false},  {1, 0, false},  {2, 4, false},   {4, 4, false},   {5, 8, false},  {8, 8, false},
        {9, 16, false}, {16, 16, false}, {17, 32, false}, {32, 32, false}, {33, 64, true}, {200, 64, true},
    };
    for (const auto &l : lengths) {
        bool too_large = !l.too_large;
        EXPECT_EQ(record_length(l.data_length, &too_large), l.reclen) << l.data_length;
        EXPECT_EQ(too_large, l.too_large) << l.data_length;
    }
}

TEST(ArchiveConfig, EnglishTextsAfterALanguageChange)
{
    t5::lang::localization loc(t5::lang::lorvex_pool());
    archive_config c(loc);
    c.change(2, {1, 0, 0, 446, date_time});
    c.change(3, {0, 1, 0, 10, none});
    loc.set_language(t5::lang::english);
    c.recompute_all();
    // Archive 3 took its 10 units from archive 1: 36 units, 144 daily records.
    EXPECT_EQ(c.share_label(1), "Part of first archive: 7.32 %");
    EXPECT_EQ(c.reach_label(1), "Archive for 144 days ");
    EXPECT_EQ(c.share_label(2), "Part of second archive: 90.65 %");
    EXPECT_EQ(c.reach_label(2), "Archive for 148 days 16 hours ");  // 3568 hours
    EXPECT_EQ(c.share_label(3), "Part of third archive: 2.03 %");
    EXPECT_EQ(c.reach_label(3), "Archive for 2 hours 40 minutes ");
    c.set_share(3, 0);
    EXPECT_EQ(c.reach_label(3), "ARCHIVE UNPLUGGED");
}

TEST(ArchiveConfig, FillingKeepsTheReadDescriptorsUntilSomethingChanges)
{
    t5::lang::localization loc(t5::lang::lorvex_pool());
    archive_config c(loc);
    const std::array<t5_arcdescr, 3> read {{
        // 1:02:05, volume, date, temperature and time; 184 records of 16 bytes
        {3725, 184, 16, 7, 0x92, 0x05, 0, 0, 256},
        // period 0, switched off
        {0, 0, 0, 0, 0x00, 0x00, 0, 0, 3200},
        // a period beyond 24:59:59 and more memory than the scroll bar holds
        {100000, 9000, 8, 3, 0x80, 0x01, 0, 0, 3200},
    }};
    c.fill(read);
    EXPECT_TRUE(same(c.working(), read));
    EXPECT_TRUE(same(c.downloaded(), read));

    EXPECT_EQ(c.controls(1), (archive_controls {1, 2, 5, 46, {false, false, true, true, true, true}}));
    // 3725 s x 184 = 685400 s = 7 days 22 hours (and 23 minutes, not shown)
    EXPECT_EQ(c.reach_label(1), "Архив за 7 суток 22 часов ");
    EXPECT_EQ(c.share_label(1), "Доля первого архива: 9.35 %");
    EXPECT_EQ(c.controls(2), (archive_controls {0, 0, 1, 0, none}));
    EXPECT_EQ(c.reach_label(2), "АРХИВ ОТКЛЮЧЕН");
    // 100000 s is 27:46:40; the hours stop at 24. 72000 bytes stop at 492 units.
    EXPECT_EQ(c.controls(3), (archive_controls {24, 46, 40, 492, date_time}));
    EXPECT_EQ(c.reach_label(3), "Архив за 10416 суток 16 часов ");  // 900000000 s
    EXPECT_EQ(c.share_label(3), "Доля третьего архива: 100.00 %");

    // The first change rebuilds the working configuration from the controls;
    // the write index is left as read, the downloaded copy stays.
    c.set_share(1, 46);
    EXPECT_EQ(c.working(1).writeindex, 7);
    EXPECT_EQ(c.working(3).writeindex, 3);
    EXPECT_EQ(c.working(3).period, 89200);  // 24:46:40 as the spin edits show it
    // 46 + 0 + 492: archive 2 has nothing to give, archive 3 gives 46.
    EXPECT_EQ(c.controls(3).share, 446);
    EXPECT_EQ(c.working(2).period, 1);
    EXPECT_EQ(c.working(2).datsel2, 0x04);
    EXPECT_TRUE(same(c.downloaded(), read));
}

TEST(ArchiveConfig, TheGuardHoldsOffRecomputing)
{
    t5::lang::localization loc(t5::lang::lorvex_pool());
    archive_config c(loc);
    {
        archive_config::hold quiet(c);
        c.set_share(1, 200);
        // The control moved, nothing else did.
        EXPECT_EQ(c.controls(1).share, 200);
        EXPECT_EQ(c.controls(2).share, 446);
        EXPECT_EQ(c.working(1).reccount, 184);
    }
    EXPECT_FALSE(c.guarded());
    c.recompute(1);
    EXPECT_EQ(c.controls(2).share, 292);
    EXPECT_EQ(c.working(1).reccount, 800);
}

}  // namespace
