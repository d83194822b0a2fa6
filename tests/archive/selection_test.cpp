// Time selection: the range test, the selection window, the interval list
// and which records keep their table rows.
#include <gtest/gtest.h>

#include "fixture.h"
#include "rtc.h"

namespace {

using namespace t5::archive;
using fixture::harness;
using fixture::record_builder;

constexpr uint8_t A = 0x84, B = 0x01;  // volume flow, date, time

fixture::record at(int day, int month, int hour, int minute, uint8_t notes = 0, float flow = 1.0f)
{
    return record_builder(A, B).flow(flow).date(day, month).time(hour, minute).notes(notes).build();
}

double when(int day, int month, int hour, int minute) { return date_value_2000(month, day) + time_value(hour, minute); }

TEST(RangeTest, BoundsOverTheTurnOfTheYearAndOverMidnight)
{
    range_bounds year_end;
    year_end.start_day = 30, year_end.start_month = 11, year_end.start_hour = 22;
    year_end.end_day = 2, year_end.end_month = 0, year_end.end_hour = 6;
    range_bounds night;
    night.start_hour = 22, night.end_hour = 2;
    range_bounds march;
    march.start_day = 1, march.start_month = 2, march.end_day = 31, march.end_month = 2, march.end_hour = 23,
    march.end_minute = 59;
    const struct {
        const range_bounds *b;
        bool date, time;
        double x;
        bool in;
    } cases[] = {
        {&year_end, true, true, when(30, 12, 22, 0), true},
        {&year_end, true, true, when(30, 12, 21, 59), false},
        {&year_end, true, true, when(31, 12, 23, 59), true},
        {&year_end, true, true, when(1, 1, 0, 0), true},
        {&year_end, true, true, when(2, 1, 6, 0), true},
        {&year_end, true, true, when(2, 1, 6, 1), false},
        {&year_end, true, true, when(15, 6, 12, 0), false},
        {&night, false, true, time_value(23, 0), true},
        {&night, false, true, time_value(1, 0), true},
        {&night, false, true, time_value(12, 0), false},
        {&march, true, true, when(31, 3, 23, 59), true},
        {&march, true, true, when(1, 4, 0, 0), false},
        {&march, true, false, date_value_2000(3, 31), true},  // date only
        {&year_end, false, false, 12345.0, true},  // neither field: always in range
    };
    for (const auto &c : cases)
        EXPECT_EQ(in_range(c.x, *c.b, c.date, c.time), c.in) << c.x;
}

TEST(Selection, RangeModeFirstShowsAllThenKeepsTheAppliedRange)
{
    harness h;
    h.one_archive(A, B,
                  {at(29, 12, 23, 0), at(30, 12, 21, 59), at(30, 12, 22, 0), at(31, 12, 12, 0), at(1, 1, 0, 0),
                   at(2, 1, 6, 0), at(2, 1, 6, 1), at(15, 6, 12, 0)});
    // Switching to the range mode: the first rebuild keeps everything and
    // the bounds follow the first and the last record.
    h.model.set_display_mode(mode_range);
    h.model.set_range_applied(-1);
    h.model.rebuild();
    EXPECT_EQ(h.model.table().rows(), 9);
    range_bounds expected;
    expected.start_day = 29, expected.start_month = 11, expected.start_hour = 23, expected.start_minute = 0;
    expected.end_day = 15, expected.end_month = 5, expected.end_hour = 12, expected.end_minute = 0;
    EXPECT_EQ(h.model.selection().bounds, expected);

    range_bounds b;
    b.start_day = 30, b.start_month = 11, b.start_hour = 22;
    b.end_day = 2, b.end_month = 0, b.end_hour = 6;
    h.model.set_range_bounds(b);
    h.model.set_range_applied(0);
    h.model.rebuild();
    EXPECT_EQ(h.column(f_date), (std::vector<std::string>{"30.12", "31.12", "1.01", "2.01"}));
    EXPECT_EQ(h.column(f_time), (std::vector<std::string>{"22:00", "12:00", "0:00", "6:00"}));
    EXPECT_EQ(h.model.selection().first, 2);
    EXPECT_EQ(h.model.selection().last, 5);
    EXPECT_EQ(h.model.row_records(), (std::vector<int32_t>{-1, 2, 3, 4, 5}));
    // The applied bounds stay.
    EXPECT_EQ(h.model.selection().bounds, b);

    // A range that keeps nothing: one empty row and an empty window.
    b.start_day = b.end_day = 10, b.start_month = b.end_month = 8, b.end_hour = 23;
    h.model.set_range_bounds(b);
    h.model.rebuild();
    EXPECT_EQ(h.model.table().rows(), 2);
    EXPECT_EQ(h.cell(1, 0), "");
    EXPECT_EQ(h.cell(1, 1), "");
    EXPECT_EQ(h.model.selection().first, 1);
    EXPECT_EQ(h.model.selection().last, 0);
}

TEST(Selection, RecordsWithoutClockFieldsAreAlwaysInRange)
{
    harness h;
    std::vector<fixture::record> r;
    for (int i = 0; i < 5; ++i)
        r.push_back(record_builder(0x04, 0).flow(float(i)).build());
    h.one_archive(0x04, 0, r);
    range_bounds b;
    b.start_day = 5, b.end_day = 6, b.start_month = b.end_month = 4;
    h.model.set_display_mode(mode_range);
    h.model.set_range_bounds(b);
    h.model.set_range_applied(0);
    h.model.rebuild();
    EXPECT_EQ(h.model.table().rows(), 6);
    EXPECT_EQ(h.model.selection().first, 0);
    EXPECT_EQ(h.model.selection().last, 4);
}

// 20 records, power on at 0 and 10, a power-off note at 9.
std::vector<fixture::record> two_intervals()
{
    std::vector<fixture::record> r;
    for (int k = 0; k < 20; ++k) {
        const uint8_t notes = (k == 0 || k == 10) ? 0x10 : (k == 9 ? 0x50 : 0x00);
        r.push_back(at(5 + k / 10, 3, k % 10, 5 * k % 60, notes, float(k)));
    }
    return r;
}

TEST(Intervals, TwoPowerOnsGiveTwoIntervals)
{
    harness h;
    h.one_archive(A, B, two_intervals());
    h.model.set_display_mode(mode_interval);
    h.model.set_chosen_interval(-1);
    h.model.rebuild();
    EXPECT_EQ(h.model.interval_list(), (std::vector<std::string>{"№ 1: 5.03, 0:00 до 5.03, 9:45",
                                                                 "№ 2: 6.03, 0:50 до 6.03, 9:35"}));
    EXPECT_EQ(h.model.table().rows(), 21);  // no interval chosen: every record

    const struct {
        int32_t chosen;
        int32_t first, last, rows;
        const char *first_flow;
    } cases[] = {
        {0, 0, 9, 11, "0.00"},  // the power-off record stays in the interval it ends
        {1, 10, 19, 11, "10.00"},
        {5, 1, 0, 2, ""},  // beyond the list: nothing kept, empty window
    };
    for (const auto &c : cases) {
        h.model.set_chosen_interval(c.chosen);
        h.model.rebuild();
        EXPECT_EQ(h.model.selection().first, c.first) << c.chosen;
        EXPECT_EQ(h.model.selection().last, c.last) << c.chosen;
        EXPECT_EQ(h.model.table().rows(), c.rows) << c.chosen;
        EXPECT_EQ(h.cell(1, 0), c.first_flow) << c.chosen;
        // The list is kept while an interval is chosen.
        EXPECT_EQ(h.model.interval_list().size(), 2u) << c.chosen;
    }
    h.model.set_chosen_interval(1);
    h.model.rebuild();
    // Record k sits in row k - first + 1.
    EXPECT_EQ(h.cell(15 - 10 + 1, 0), "15.00");
    EXPECT_EQ(h.model.selection().power_on_count, 2);
}

TEST(Intervals, EntriesWithoutClockFieldsAndWithoutPowerOns)
{
    // No date or time: substitutes in the entry, no end text.
    harness bare;
    bare.one_archive(0x04, 0,
                     {record_builder(0x04, 0).flow(1).notes(0x00).build(),
                      record_builder(0x04, 0).flow(2).notes(0x10).build(),
                      record_builder(0x04, 0).flow(3).notes(0x00).build()});
    bare.model.set_display_mode(mode_interval);
    bare.model.set_chosen_interval(-1);
    bare.model.rebuild();
    EXPECT_EQ(bare.model.interval_list(), (std::vector<std::string>{"№ 1: Дата неизвестна, Время неизвестно",
                                                                    "№ 2: Дата неизвестна, Время неизвестно"}));

    // Only a time: the end text holds the time alone.
    harness timed;
    timed.one_archive(0x00, 0x01,
                      {record_builder(0, 1).time(1, 0).notes(0x10).build(),
                       record_builder(0, 1).time(2, 0).build()});
    timed.model.set_display_mode(mode_interval);
    timed.model.set_chosen_interval(-1);
    timed.model.rebuild();
    EXPECT_EQ(timed.model.interval_list(), (std::vector<std::string>{"№ 1: Дата неизвестна, 1:00 до 2:00"}));

    // A sensor note first and never a power-on: no interval, mode 2 keeps all.
    harness sensors;
    sensors.one_archive(A, B, {at(1, 1, 0, 0, 0x90), at(1, 1, 0, 1), at(1, 1, 0, 2, 0x20)});
    sensors.model.set_display_mode(mode_interval);
    sensors.model.set_chosen_interval(-1);
    sensors.model.rebuild();
    EXPECT_TRUE(sensors.model.interval_list().empty());
    EXPECT_EQ(sensors.model.table().rows(), 4);

    // The last record starting an interval closes it with itself.
    harness last;
    last.one_archive(A, B, {at(1, 1, 0, 0, 0x10), at(1, 1, 0, 1), at(2, 1, 3, 4, 0x10)});
    last.model.set_display_mode(mode_interval);
    last.model.set_chosen_interval(-1);
    last.model.rebuild();
    EXPECT_EQ(last.model.interval_list(),
              (std::vector<std::string>{"№ 1: 1.01, 0:00 до 1.01, 0:01", "№ 2: 2.01, 3:04 до 2.01, 3:04"}));
}

}  // namespace
