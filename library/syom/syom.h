// The portable archive storage device: carried to the meters, it collects
// their archives as numbered files and is then read at the PC. Each exchange
// here is short and synchronous; it ends like a job (exchange state, job
// result and job guard) so that the caller reads its outcome the same way.
//
// The byte dialogues (host -> device, device -> host):
//   header     13 -> C7; speed command (no answer); the line changes speed;
//              71 -> 31 header bytes; host sends back header byte 15
//   entry      14 -> C8; file index; then 32 entry bytes, each echoed by the
//              host as it arrives
//   clear      15 -> C9, 51 -> 9C, 97 -> 79
#pragma once

#include <cstdint>

#include "tovracom.h"

namespace t5 {

inline constexpr int syom_head_size = 31;
inline constexpr int syom_entry_size = 32;

// Archive kind codes: the block markers of the families.
inline constexpr uint8_t syom_kind_stat = 0x18;
inline constexpr uint8_t syom_kind_statd2 = 0x37;

// Free memory in bytes for the header's memory size byte (low four bits:
// size code) and used pages of 256 bytes; 0 for an unknown size code or when
// more pages are used than there are.
int32_t syom_free_memory(uint8_t size_byte, uint32_t used_pages);

// Header checks: bytes 1..7 sum to FF.
bool syom_head_ok(const uint8_t (&head)[syom_head_size]);

// Entry checks: bytes 1..16 sum to FF and byte 0 is the file index asked.
bool syom_entry_ok(const uint8_t (&entry)[syom_entry_size], uint8_t index);

// Fills the directory entry from a checked entry, the type name in the
// library's language.
void syom_decode_entry(const uint8_t (&entry)[syom_entry_size], tsyom_direntry &out);

// The exchanges. Each is refused (false, nothing touched) while a job runs.
bool syom_gethead(uint8_t &files, int32_t &free_bytes);
bool syom_getdirentry(uint8_t index, tsyom_direntry &entry);
bool syom_format();

}  // namespace t5
