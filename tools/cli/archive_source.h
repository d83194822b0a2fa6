// What the archive commands (show, export, and plot) share: the options
// that choose an archive and its display, and an archive file opened into
// the archive model as the window program opens it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "arcshow.h"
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
};

// A command's own option at argv[i]: returns 1 when it took it (advancing i
// past its values), 0 when it is not the command's, -1 after setting error.
using option_handler = std::function<int(int argc, char **argv, int &i, std::string &error)>;

// Reads FILE, --archive, --range, --interval and --lang, handing every other
// option to `own`. False with an error message.
bool parse_archive_args(int argc, char **argv, archive_choice &choice, const option_handler &own, std::string &error);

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
    uint8_t handle_ = T5_NO_HANDLE;
    t5::archive::archive_model model_;
};

}  // namespace cli
