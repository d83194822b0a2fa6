// Reading a stat_d2 memory image: the parameter block, the archive serial
// number, the three archive descriptors and rings; and the serial number of
// its current-values answer.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "image/archive_ring.h"
#include "image/clock.h"
#include "image/curvals.h"
#include "image/memory_view.h"
#include "tovracom.h"

namespace t5 {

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

// Serial number that follows a 26-byte stat_d2 answer, or -1; returns ok.
bool read_curvals_serial(const std::vector<uint8_t> &answer, int32_t &serial);

}  // namespace t5
