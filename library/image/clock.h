// The meter clock as the meters and the storage device keep it: minutes,
// hours, day and month, one packed-decimal byte each.
#pragma once

#include <cstdint>

namespace t5 {

struct clock_fields {
    double time_of_day;  // hours/24 + minutes/1440, -1.0 when not a time
    uint16_t month;
    uint16_t day;
};

// Hours take bits 0..5, day bits 0..5 and month bits 0..4 of their bytes;
// the bits above are not part of the value.
clock_fields decode_clock(uint8_t minutes, uint8_t hours, uint8_t day, uint8_t month);

}  // namespace t5
