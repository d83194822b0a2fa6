// Archive rings of the stat_d2 and serv meters: N record slots of L bytes
// from a start address, written in a circle. The meter writes slot w, then
// advances w; the valid records are the unbroken run of slots that sum to
// 255 ending at the newest one (slot w - 1).
#pragma once

#include <cstdint>
#include <optional>

#include "image/memory_view.h"

namespace t5 {

struct ring_layout {
    int32_t count = 0;        // N, slots in the ring
    int32_t write_index = 0;  // w as the meter stores it (signed 16-bit)
    uint32_t reclen = 0;      // L, bytes per record
    uint32_t start = 0;       // S, device address of slot 0
};

// Device address of slot i; addresses wrap modulo 65536.
inline uint32_t slot_address(const ring_layout &ring, int64_t i)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(ring.start + i * ring.reclen) & 0xFFFFu);
}

// A slot is valid when its record lies inside the memory image and its
// bytes sum to 255.
bool slot_valid(const memory_view &mem, const ring_layout &ring, int64_t slot);

// Counts the valid records backwards from the newest: slot w-1, w-2, ...
// (a negative slot gets N added once), at most N, stopping at the first
// invalid one.
int32_t count_valid(const memory_view &mem, const ring_layout &ring);

// The count of valid records, counted once into cached (-1 until counted;
// the data set keeps one per archive until its image changes). A ring that
// is absent from the image counts 0.
int32_t used_records(int32_t &cached, const memory_view &mem, const std::optional<ring_layout> &ring);

// Reads record index j (0 = oldest of the u valid records) into buf, at most
// size bytes; returns whether the whole record sums to 255. A record outside
// the image, or a ring without slots, is not read and gives false.
bool read_record(const memory_view &mem, const ring_layout &ring, int32_t u, int32_t j, uint8_t *buf, int32_t size);

// Records beyond the damage. When the count of u valid records stops at an
// invalid slot before it has covered the ring, that slot (k = u + 1 back
// from the write index) cuts the archive short. The records beyond it are
// the unbroken run of valid slots just older than it: k = u + 2, u + 3, ...
// (slots taken as the count takes them), stopping at the next invalid slot
// and never reaching back into the counted run (at most N - u - 1). They
// are what the count would have gone on to find had the damaged slot been
// valid. A ring without damage (u = N) has none.
int32_t count_beyond(const memory_view &mem, const ring_layout &ring, int32_t u);

// The count beyond the damage, counted once into cached as used_records does.
int32_t beyond_records(int32_t &cached, const memory_view &mem, const std::optional<ring_layout> &ring, int32_t u);

// Reads index j (0 = oldest of the b records beyond the damage) into buf, at
// most size bytes; returns whether the whole record sums to 255. An index
// outside 0..b-1 is not read and gives false.
bool read_beyond(const memory_view &mem, const ring_layout &ring, int32_t u, int32_t b, int32_t j, uint8_t *buf,
                 int32_t size);

}  // namespace t5
