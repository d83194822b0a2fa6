// Absolute times of records that carry a day, a month, an hour and a minute
// but no year, or no date or time at all.
#pragma once

#include <cstdint>
#include <vector>

#include "history.h"

namespace t5::history {

struct record_time {
    int64_t time = 0;       // meter wall-clock seconds since 1970
    bool inferred = false;  // worked out from the distance to a known time
};

// Wall-clock seconds of a civil date and time, and back.
int64_t wall_seconds(int year, int month, int day, int hour, int minute);
struct civil {
    int year, month, day, hour, minute, second;
};
civil civil_of(int64_t wall);

// The local wall-clock time of a real (UTC) time.
int64_t local_wall(int64_t utc);

// The meter's clock at the download as wall-clock seconds: the clock's
// month, day, hour and minute in the latest year that puts it no more than
// two days after the download's own (local) time; the download's time when
// the clock is bad.
int64_t clock_reference(const meter_clock &clock, int64_t taken_at_utc);

// Times of records, oldest first. date_pos and time_pos are the byte
// positions of the date and time fields (-1: absent). Walking back from the
// newest record, the year steps back where the month goes up; the newest
// takes the year of the clock reference, one less when it lies after it.
// A record without a valid date and time gets the nearest newer known time
// (or, with none, the clock reference brought down to the period) minus its
// distance in records times the period, and is marked inferred.
std::vector<record_time> absolute_times(const std::vector<std::vector<uint8_t>> &records, int date_pos,
                                        int time_pos, int64_t period, int64_t reference);

}  // namespace t5::history
