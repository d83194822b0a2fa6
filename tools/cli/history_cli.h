// What the other commands use of the history command.
#pragma once

#include <cstdint>
#include <string>

#include "cli.h"
#include "history.h"

namespace cli {

int cmd_history(const request &a);
int cmd_collect(const request &a);
extern const command_help history_help, collect_help;

// The place of the history: --db PLACE, else $TOVRA_HISTORY, else the
// user's data folder.
inline constexpr option_row db_row {{"--db", t5::cmdline::takes::value, o_db}, "МЕСТО", "PLACE",
    "история: sqlite:ПУТЬ или postgresql://...", "the history: sqlite:PATH or postgresql://..."};

// One line on standard error: the meter, the records added, a gap or a
// segment kept apart.
void report_added(const std::string &what, const t5::history::download &d, const t5::history::add_result &r);

// Adds the data set to the history at place (empty: the default place);
// false with the reason.
bool keep_in_history(const std::string &place, uint8_t handle, const std::string &source, std::string &error);

}  // namespace cli
