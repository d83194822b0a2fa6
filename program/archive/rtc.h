// The meter's clock fields in archive records (packed decimal) and the
// date-time numbers the program computes with: days since 30 December 1899,
// the fraction being the time of day.
#pragma once

#include <cstdint>

namespace t5::archive {

// Date field: byte 0 the day (units in bits 0..3, tens in bits 4..5), byte 1
// the month (units in bits 0..3, tens in bit 4). A month of 0 or above 12 is
// taken as 1 and a day of 0 or above 31 as 1, each marking the date invalid.
struct clock_date {
    uint8_t day;
    uint8_t month;
    bool valid;
};
clock_date decode_clock_date(uint8_t byte0, uint8_t byte1);

// Time field: byte 0 the minutes (units in bits 0..3, tens in bits 4..7),
// byte 1 the hours (units in bits 0..3, tens in bits 4..5). Minutes above 59
// and hours above 23 are taken as 0, each marking the time invalid.
struct clock_time {
    uint8_t hours;
    uint8_t minutes;
    bool valid;
};
clock_time decode_clock_time(uint8_t byte0, uint8_t byte1);

// Date-time number of a day of the year 2000 (the records carry no year).
// A day within 1..31 that the month lacks (31 April, 30 February) counts on
// from the first of the month, so 31 April is 1 May and 30 February is
// 1 March; a month outside 1..12 or a day outside 1..31 counts as 1.
double date_value_2000(int month, int day);

// Fraction of a day of hours and minutes.
double time_value(int hours, int minutes);

// Days since 30 December 1899 of a proleptic Gregorian date.
int32_t days_since_epoch(int year, int month, int day);

}  // namespace t5::archive
