// The exchange jobs: archive download, current-values download and erase,
// each run by the job runner on a thread its data set owns.
#pragma once

#include <cstdint>

namespace t5 {

// The start exports: kind 0 download, 1 current values, 2 erase. Returns a
// start code; on start_ok *handle names the data set the job fills.
int32_t start_exchange_job(uint8_t kind, uint8_t type_code, uint8_t *handle);

}  // namespace t5
