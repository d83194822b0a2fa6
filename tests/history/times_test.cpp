// Absolute times of records without a year: the year steps back where the
// month goes up, the meter's clock picks its own year, and records without
// a valid date and time take the distance to a known one.
#include "fixture.h"

namespace historytest {
namespace {

// A record of the timed layout (date at 9, time at 11) with the given
// day, month, hour and minute; 0xFF bytes for an invalid date.
std::vector<uint8_t> dated(int day, int month, int hour, int minute)
{
    std::vector<uint8_t> r(14, 0);
    r[9] = day ? bcd(day) : 0x00;
    r[10] = month ? bcd(month) : 0x00;
    r[11] = bcd(minute);
    r[12] = bcd(hour);
    return r;
}

struct times_case {
    const char *name;
    meter_clock clock;
    const char *taken;  // UTC download time
    std::vector<std::vector<uint8_t>> records;
    std::vector<const char *> want;  // "YYYY-MM-DD HH:MM" and '*' when inferred
};

int64_t parse(const char *text)
{
    int y, mo, d, h, mi;
    std::sscanf(text, "%d-%d-%d %d:%d", &y, &mo, &d, &h, &mi);
    return wall_seconds(y, mo, d, h, mi);
}

std::string show(const record_time &t)
{
    const civil c = civil_of(t.time);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d%s", c.year, c.month, c.day, c.hour, c.minute,
                  t.inferred ? "*" : "");
    return buf;
}

TEST(AbsoluteTimes, TableOfCases)
{
    const times_case cases[] = {
        {"across_the_new_year",
         {true, 1, 1, 2, 0},
         "2027-01-01 02:05",
         {dated(30, 12, 23, 0), dated(31, 12, 23, 0), dated(1, 1, 1, 0)},
         {"2026-12-30 23:00", "2026-12-31 23:00", "2027-01-01 01:00"}},
        // Downloaded just after midnight UTC with the meter still in the
        // old year: the clock's year is the one nearest the download.
        {"clock_still_in_the_old_year",
         {true, 12, 31, 23, 59},
         "2027-01-01 00:02",
         {dated(31, 12, 22, 0), dated(31, 12, 23, 0)},
         {"2026-12-31 22:00", "2026-12-31 23:00"}},
        // A meter a little ahead, already in the new year.
        {"clock_already_in_the_new_year",
         {true, 1, 1, 0, 1},
         "2026-12-31 23:58",
         {dated(31, 12, 23, 0), dated(1, 1, 0, 0)},
         {"2026-12-31 23:00", "2027-01-01 00:00"}},
        // A clock months after the download is last year's, not next year's.
        {"clock_months_ahead_is_last_year",
         {true, 5, 24, 2, 21},
         "2026-12-13 06:07",
         {dated(24, 5, 2, 0)},
         {"2026-05-24 02:00"}},
        // The newest record lies after the clock: it is a year older.
        {"newest_after_the_clock",
         {true, 3, 1, 2, 0},
         "2027-03-01 02:00",
         {dated(1, 3, 3, 0)},
         {"2026-03-01 03:00"}},
        // A broken date in the middle takes its newer neighbour's time
        // minus the period; the oldest steps back a year (month goes up).
        {"broken_date_and_year_step",
         {true, 2, 1, 12, 0},
         "2027-02-01 12:00",
         {dated(31, 12, 10, 0), dated(0, 0, 11, 0), dated(1, 2, 11, 0)},
         {"2026-12-31 10:00", "2027-02-01 10:00*", "2027-02-01 11:00"}},
        // A bad clock: the download's own time, brought down to the period.
        {"bad_clock_no_dates",
         {false, 0, 0, 0, 0},
         "2027-05-05 10:17",
         {dated(0, 0, 0, 0), dated(0, 0, 0, 0)},
         {"2027-05-05 09:00*", "2027-05-05 10:00*"}},
    };
    for (const times_case &c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t ref = clock_reference(c.clock, parse(c.taken));
        const std::vector<record_time> got = absolute_times(c.records, 9, 11, 3600, ref);
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(show(got[i]), c.want[i]) << "record " << i;
    }
}

}  // namespace
}  // namespace historytest
