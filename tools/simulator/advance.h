// Letting time pass in a stat_d2 meter's memory: every archive writes
// further records after its newest, the ring wrapping over the oldest as
// the meter's does, and the clock moves on to the newest record written.
#pragma once

#include "meter_image.h"

namespace tsim {

// Writes n records into every archive that holds a valid newest record:
// each a copy of the one before with its date and time one period later,
// its total volume and measurement number one step on and no events.
// Families other than stat_d2 are left as they are.
void advance_archives(meter_image &img, int n);

}  // namespace tsim
