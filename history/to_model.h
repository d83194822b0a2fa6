// A meter's history shown by the archive model, as a download would be:
// its records in a time range, with the descriptors of the newest segment
// of each archive, so that the table, text, graph and workbook export work
// on it unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "arcshow.h"
#include "history.h"

namespace t5::history {

struct model_load {
    // Records put into each archive of the model; records of the range
    // beyond what the model holds (its newest ones are kept), and records
    // of segments with another configuration, are counted apart.
    std::array<int32_t, 3> records {};
    std::array<int64_t, 3> cut {};
    std::array<int64_t, 3> other_configuration {};
    bool any() const { return records[0] + records[1] + records[2] > 0; }
};

// Fills the model (its store, descriptors, medium, serial number) and
// refreshes its archive list without rebuilding. Times are the meter's
// wall-clock seconds (see history.h). Used from one thread at a time.
model_load load_into_model(store &h, int64_t serial, const std::string &family, int64_t from, int64_t to,
                           t5::archive::archive_model &model);

}  // namespace t5::history
