// Reading a stat memory image: one ring of 960 records of 32 bytes, record r
// being the data bytes of memory block r. The header bytes of block 0 hold
// the meter's write position.
#pragma once

#include <cstdint>

#include "download/datasets.h"
#include "image/memory_view.h"
#include "tovracom.h"

namespace t5::stat {

inline constexpr int32_t ring_records = 960;
inline constexpr uint32_t record_length = 32;

// Record number the meter writes next, from the write position in image
// bytes 1..2; 0 when the position is below 256 or the image too short.
int32_t next_record(const memory_view &mem);

// Valid records counted back from record n - 1, stopping at the first
// invalid one (a record outside the image is invalid).
int32_t count_valid(const memory_view &mem);

// The count kept in the data set until its image changes.
int32_t used_records(data_set &set, const memory_view &mem);

// Records beyond the damage, as for the rings of the other families: the
// unbroken run of valid records just older than the invalid record n - u - 1
// that stopped the count, at most 960 - u - 1.
int32_t count_beyond(const memory_view &mem, int32_t u);

// The count kept in the data set until its image changes.
int32_t beyond_records(data_set &set, const memory_view &mem);

// Record number of index j (0 = oldest of the b records beyond the damage);
// -1 for an index outside 0..b-1.
int64_t record_beyond(int32_t n, int32_t u, int32_t b, int32_t j);

// Record number of index j (0 = oldest of the u valid records).
int64_t record_of_index(int32_t n, int32_t u, int32_t j);

// Decodes record r; a record outside the image comes out all zero and
// invalid.
tstat_rec decode_record(const memory_view &mem, int64_t r);

// Medium flag of the newest run of valid records.
bool medium(const memory_view &mem);

}  // namespace t5::stat
