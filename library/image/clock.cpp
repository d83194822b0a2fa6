/*
 * Turns the four packed-decimal clock bytes into a fraction of a day, a day and a month.
 */
#include "image/clock.h"

namespace t5 {

clock_fields decode_clock(uint8_t minutes, uint8_t hours, uint8_t day, uint8_t month)
{
    const int mi = (minutes & 0x0F) + 10 * (minutes >> 4);
    const int h = (hours & 0x0F) + 10 * ((hours >> 4) & 0x03);
    clock_fields c {};
    // Minutes 0x30 and hours 0x12 give 0.5 + 30/1440 ≈ 0.5208.
    c.time_of_day = (mi < 60 && h < 24) ? h / 24.0 + mi / 1440.0 : -1.0;
    c.day = static_cast<uint16_t>((day & 0x0F) + 10 * ((day >> 4) & 0x03));
    c.month = static_cast<uint16_t>((month & 0x0F) + 10 * ((month >> 4) & 0x01));
    return c;
}

}  // namespace t5
