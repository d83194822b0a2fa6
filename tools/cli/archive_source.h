// What the archive commands (show, export, and plot) share: the options
// that choose an archive and its display, and an archive file opened into
// the archive model as the window program opens it.
#pragma once

#include <cstdint>
#include <string>

#include "arcshow.h"
#include "cli.h"
#include "tovracom.h"

namespace cli {

// The archive and the records to show: an archive file, archive 1..3 (0:
// the last that holds data), a time range or an interval without shutdown.
struct archive_choice {
    std::string file;
    int archive = 0;
    bool range = false;
    std::string range_start, range_end;
    int interval = 0;  // 1-based; 0: none
    bool beyond = false;  // the records beyond a damaged record instead of the valid ones
};

// The options that choose the archive and its records, in the option table
// of every archive command.
inline constexpr option_row archive_row {{"--archive", t5::cmdline::takes::value, o_archive}, "N", "N",
    "архив 1..3 (по умолчанию последний с данными)", "archive 1..3 (default: the last that holds data)"};
inline constexpr option_row range_row {{"--range", t5::cmdline::takes::two_values, o_range}, "A B", "A B",
    "только записи от A до B (\"5.03 7:05\", \"5.03\" или \"7:05\")",
    "only the records from A to B (\"5.03 7:05\", \"5.03\" or \"7:05\")"};
inline constexpr option_row interval_row {{"--interval", t5::cmdline::takes::value, o_interval}, "K", "K",
    "только интервал без выключений № K", "only interval without shutdown No. K"};
inline constexpr option_row lang_row {{"--lang", t5::cmdline::takes::value, o_lang}};
inline constexpr option_row beyond_row {{"--beyond-damage", t5::cmdline::takes::nothing, o_beyond}, nullptr, nullptr,
    "более старые записи за поврежденной записью, которая обрывает архив\n"
    "(без --archive: последний архив, где они есть)",
    "the older records beyond a damaged record that cuts the archive short\n"
    "(without --archive: the last archive that has them)"};

// FILE, --archive, --range and --interval of a request; false with an
// error message.
bool archive_choice_of(const request &a, archive_choice &choice, std::string &error);

// A whole number of lo..hi written in decimal digits only.
bool parse_int(const std::string &s, int lo, int hi, int &out);

// "D.MM HH:MM", "D.MM" or "HH:MM" into one end of a range; parts not given
// keep their values.
bool parse_range_point(const std::string &text, uint8_t &day, uint8_t &month, uint8_t &hour, uint8_t &minute);

// A name as a short string, cut to 255 bytes at a character boundary.
t5_shortstring short_string(const std::string &s);
std::string text_of(const t5_shortstring &s);

// The library's messages on standard error; questions are answered Cancel.
int32_t message_to_stderr(const char *text, const char *caption, int32_t kind);

// An archive file loaded into a data set and the archive model, its display
// chosen as the window's controls would choose it. The data set is released
// with the object.
class opened_archive {
public:
    opened_archive();
    ~opened_archive();
    opened_archive(const opened_archive &) = delete;
    opened_archive &operator=(const opened_archive &) = delete;

    // Loads, fetches and builds; on failure returns false with the exit
    // status for the command in `status` (the message already printed).
    bool open(const archive_choice &choice, int &status);
    t5::archive::archive_model &model() { return model_; }

private:
    bool choose_display(const archive_choice &choice, int &status);
    // With --beyond-damage: the archive whose records beyond the damage are
    // shown; false (after a message) when it has none.
    bool choose_beyond(const archive_choice &choice, int &status);
    uint8_t handle_ = T5_NO_HANDLE;
    t5::archive::archive_model model_;
};

}  // namespace cli
