// Reading a stat_d2 memory image: the parameter block, the archive serial
// number, the three archive descriptors and rings; and the current-values
// answer that stat_d2 and stat meters send.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "stat_d2/archive_ring.h"
#include "stat_d2/memory_view.h"
#include "tovracom.h"

namespace t5 {

// Meter clock bytes, packed decimal.
struct clock_fields {
    double time_of_day;  // hours/24 + minutes/1440, -1.0 when not a time
    uint16_t month;
    uint16_t day;
};
clock_fields decode_clock(uint8_t minutes, uint8_t hours, uint8_t day, uint8_t month);

namespace statd2 {

// Fills the record group by group; returns ok (memory block 0 good and every
// group check passed). Groups after a failed check are left as they were.
bool read_params(const memory_view &mem, t5_params_rec &rec);

// Archive arc 1..3. Returns ok; the record is filled only when ok.
bool read_descr(const memory_view &mem, int arc, t5_arcdescr &rec);

// The ring of archive arc 1..3 as its descriptor says, without checks; none
// when the descriptor is not inside the image.
std::optional<ring_layout> ring_of(const memory_view &mem, int arc);

// Archive serial number (24 bits) or -1; returns ok.
bool read_arc_serial(const memory_view &mem, int32_t &serial);

}  // namespace statd2

// Current-values answer: identifier byte 1 must be id and bytes 0..21 must
// sum to 255. Returns ok; the record is filled only when ok.
bool read_curvals(const std::vector<uint8_t> &answer, uint8_t id, t5_curvals_rec &rec);

// Serial number that follows a 26-byte stat_d2 answer, or -1; returns ok.
bool read_curvals_serial(const std::vector<uint8_t> &answer, int32_t &serial);

}  // namespace t5
