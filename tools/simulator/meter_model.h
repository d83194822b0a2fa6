// What a meter does to its own memory when the host asks: erasing the
// archives, taking a new archive configuration with the clock, and putting
// together its current-values answer.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "meter_image.h"

namespace tsim {

// Empties every archive: the rings become erased memory and each archive
// starts again at slot 0. Blocks are sealed afterwards.
void erase_archives(meter_image &img);

// The 64-byte descriptor block of a configuration write: three archive
// entries of 20 bytes (the third cut to 19) and the clock (seconds,
// minutes, hours, day with the year in its top bits, month). The meter
// stores each entry in its own descriptor layout with the write index at 0
// and sets its clock. Blocks are sealed afterwards.
// The archive rings are erased as well, so nothing of an earlier layout is
// taken for records of the new one.
void apply_descriptor_block(meter_image &img, const std::array<uint8_t, 64> &block);

// What a descriptor block says, one log line per archive and one for the
// clock, in plain numbers:
//   descr-arc N period P reclen L count C datsel HH HH HH start S check ok|bad
//   descr-clock HH:MM:SS DD.MM year-mod-4 Y
std::vector<std::string> describe_descriptor_block(const std::array<uint8_t, 64> &block);

// The current-values answer: length byte (22, or 26 with the serial number),
// identifier, 19 value bytes, check byte, and for 26 the serial number with
// its own check byte.
std::vector<uint8_t> curvals_answer(const meter_image &img, int length);

}  // namespace tsim
