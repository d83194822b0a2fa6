// The current-values answer the stat_d2 and stat meters send: a length
// byte, the family's identifier, the values and their check in bytes 0..21.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovracom.h"

namespace t5 {

// Bytes 0..21 carry the values and their check.
inline constexpr std::size_t curvals_checked = 22;

// Identifier byte 1 is id and bytes 0..21 sum to 255.
bool curvals_answer_good(const std::vector<uint8_t> &answer, uint8_t id);

// Returns ok; the record is filled only when ok.
bool read_curvals(const std::vector<uint8_t> &answer, uint8_t id, t5_curvals_rec &rec);

}  // namespace t5
