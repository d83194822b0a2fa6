// What the window does with the meter history: the per-user "Keep history"
// choice (on unless the user turned it off), and a download or an opened
// archive file added to the user's history.
#pragma once

#include <cstdint>
#include <string>

#include "library_table.h"

namespace t5::shell {

bool keep_history_enabled();
// False when the choice could not be written.
bool set_keep_history_enabled(bool on);

// Adds the data set to the history ($TOVRA_HISTORY or the user's data
// folder); empty on success, else why it failed. Never throws.
std::string add_to_history(const library_table &lib, uint8_t handle, const std::string &source);

}  // namespace t5::shell
