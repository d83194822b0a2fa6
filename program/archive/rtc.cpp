// Clock fields and date-time numbers.
#include "rtc.h"

namespace t5::archive {

// Two bits of tens and four of units: 0x25 in byte 0 gives day 25, and 0x12 in byte 1 gives month
// 12.
clock_date decode_clock_date(uint8_t byte0, uint8_t byte1)
{
    clock_date d {};
    int day = (byte0 & 0x0F) + 10 * ((byte0 >> 4) & 3);
    int month = (byte1 & 0x0F) + 10 * ((byte1 >> 4) & 1);
    d.valid = true;
    if (month == 0 || month > 12) {
        month = 1;
        d.valid = false;
    }
    if (day == 0 || day > 31) {
        day = 1;
        d.valid = false;
    }
    d.day = static_cast<uint8_t>(day);
    d.month = static_cast<uint8_t>(month);
    return d;
}

clock_time decode_clock_time(uint8_t byte0, uint8_t byte1)
{
    clock_time t {};
    int minutes = (byte0 & 0x0F) + 10 * (byte0 >> 4);
    int hours = (byte1 & 0x0F) + 10 * ((byte1 >> 4) & 3);
    t.valid = true;
    if (minutes > 59) {
        minutes = 0;
        t.valid = false;
    }
    if (hours > 23) {
        hours = 0;
        t.valid = false;
    }
    t.hours = static_cast<uint8_t>(hours);
    t.minutes = static_cast<uint8_t>(minutes);
    return t;
}

int32_t days_since_epoch(int year, int month, int day)
{
    // Days from the civil calendar's epoch, shifted so that the year starts
    // in March (leap day last).
    const int y = year - (month <= 2 ? 1 : 0);
    // Floor division into 400-year eras of 146097 days; subtracting 399 first rounds negative
    // years down instead of toward zero.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int mp = (month + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day count from 1 March of year 0 to 1 January 1970; 1 March 2000 gives era 5,
    // doe 0, 11017 days and so 36586.
    const int days_from_1970 = era * 146097 + doe - 719468;
    return days_from_1970 + 25569;  // 1 January 1970 is day 25569
}

double date_value_2000(int month, int day)
{
    if (month < 1 || month > 12)
        month = 1;
    if (day < 1 || day > 31)
        day = 1;
    // An overlong day rolls on: 31 April is the 1 April value plus 30.
    return static_cast<double>(days_since_epoch(2000, month, 1) + (day - 1));
}

// 12:00 gives 720 / 1440 = 0.5.
double time_value(int hours, int minutes) { return static_cast<double>(hours * 60 + minutes) / 1440.0; }

}  // namespace t5::archive
