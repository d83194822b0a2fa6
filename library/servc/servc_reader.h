// Reading a serv memory image: the parameter block, the archive descriptors
// with their separate write index records, and the archive rings.
#pragma once

#include <optional>

#include "image/archive_ring.h"
#include "image/memory_view.h"
#include "tovracom.h"

namespace t5::serv {

// Returns ok (memory block 0 good). Only the format bytes are filled unless
// both are 1.
bool read_params(const memory_view &mem, t5_serv_params_rec &rec);

// Archive arc 1..3: ok when blocks 1 and 2, the descriptor and the write
// index record pass their checks; the record is filled only when ok.
bool read_descr(const memory_view &mem, int arc, t5_arcdescr &rec);

// The ring of archive arc 1..3 without checks; none when its descriptor or
// write index record is not inside the image.
std::optional<ring_layout> ring_of(const memory_view &mem, int arc);

// A 32.32 fixed-point number (four fraction bytes, then four integer bytes,
// each part low byte first) rounded once to single precision.
float fixed_point(const uint8_t bytes[8]);

// f(k) * 0.00424115 * n1 * n1 with f(3..6) = 4, 8, 16, 32 and f(k) = k otherwise.
float derived_p(uint8_t factor_code, float n1);

}  // namespace t5::serv
