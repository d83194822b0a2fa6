// Absolute record times.
#include "times.h"

#include <ctime>

#include "rtc.h"

namespace t5::history {

namespace {

constexpr int64_t day_seconds = 86400;
constexpr int32_t unix_day = 25569;  // 1 January 1970 in the program's day numbers

// Month, day, hour and minute as one comparable number.
int key_of(int month, int day, int hour, int minute) { return ((month * 32 + day) * 24 + hour) * 60 + minute; }

}  // namespace

int64_t wall_seconds(int year, int month, int day, int hour, int minute)
{
    const int64_t days = t5::archive::days_since_epoch(year, month, 1) - unix_day + (day - 1);
    return days * day_seconds + hour * 3600 + minute * 60;
}

civil civil_of(int64_t wall)
{
    int64_t days = wall / day_seconds;
    int64_t rest = wall % day_seconds;
    if (rest < 0) {
        rest += day_seconds;
        --days;
    }
    // Inverse of the civil-calendar day count (years starting in March).
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    civil c {};
    c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    c.year = static_cast<int>(yoe + era * 400 + (c.month <= 2 ? 1 : 0));
    c.hour = static_cast<int>(rest / 3600);
    c.minute = static_cast<int>(rest % 3600 / 60);
    c.second = static_cast<int>(rest % 60);
    return c;
}

int64_t local_wall(int64_t utc)
{
    const std::time_t t = static_cast<std::time_t>(utc);
    std::tm tm {};
    if (!::localtime_r(&t, &tm))
        return utc;
    return utc + tm.tm_gmtoff;
}

int64_t clock_reference(const meter_clock &clock, int64_t taken_at_utc)
{
    const int64_t local = local_wall(taken_at_utc);
    if (!clock.valid || clock.month < 1 || clock.month > 12 || clock.day < 1 || clock.day > 31 || clock.hour < 0 ||
        clock.hour > 23 || clock.minute < 0 || clock.minute > 59)
        return local;
    // The latest year that does not put the clock ahead of the download by
    // more than a clock's drift: a clock is set late now and then, never
    // months early.
    constexpr int64_t drift = 2 * day_seconds;
    const int year = civil_of(local).year;
    int64_t best = wall_seconds(year - 1, clock.month, clock.day, clock.hour, clock.minute);
    for (int y = year; y <= year + 1; ++y) {
        const int64_t t = wall_seconds(y, clock.month, clock.day, clock.hour, clock.minute);
        if (t <= local + drift)
            best = t;
    }
    return best;
}

std::vector<record_time> absolute_times(const std::vector<std::vector<uint8_t>> &records, int date_pos,
                                        int time_pos, int64_t period, int64_t reference)
{
    const size_t n = records.size();
    std::vector<record_time> out(n);
    if (n == 0)
        return out;
    if (period <= 0)
        period = 1;
    const civil ref = civil_of(reference);
    const int ref_key = key_of(ref.month, ref.day, ref.hour, ref.minute);

    int year = ref.year;
    int newer_month = -1;        // month of the nearest newer dated record
    int64_t known = -1;          // time of the nearest newer record with a known time
    size_t known_index = n;      // its index
    const int64_t anchor = reference - ((reference % period) + period) % period;

    for (size_t k = n; k-- > 0;) {
        const std::vector<uint8_t> &r = records[k];
        bool own = date_pos >= 0 && time_pos >= 0 && static_cast<size_t>(date_pos) + 2 <= r.size() &&
                   static_cast<size_t>(time_pos) + 2 <= r.size();
        t5::archive::clock_date d {};
        t5::archive::clock_time t {};
        if (own) {
            d = t5::archive::decode_clock_date(r[static_cast<size_t>(date_pos)], r[static_cast<size_t>(date_pos) + 1]);
            t = t5::archive::decode_clock_time(r[static_cast<size_t>(time_pos)], r[static_cast<size_t>(time_pos) + 1]);
            own = d.valid && t.valid;
        }
        if (own) {
            if (newer_month < 0) {
                if (key_of(d.month, d.day, t.hours, t.minutes) > ref_key)
                    --year;
            } else if (d.month > newer_month) {
                --year;
            }
            newer_month = d.month;
            out[k] = {wall_seconds(year, d.month, d.day, t.hours, t.minutes), false};
            known = out[k].time;
            known_index = k;
        } else {
            const int64_t base = known_index < n ? known : anchor;
            const int64_t distance = static_cast<int64_t>((known_index < n ? known_index : n - 1) - k);
            out[k] = {base - distance * period, true};
        }
    }
    return out;
}

}  // namespace t5::history
