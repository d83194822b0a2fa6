// tovra: the command-line client of tovracom. Standard output carries data,
// standard error carries progress and messages.
#pragma once

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/options.h"
#include "tovracom.h"

namespace cli {

// 0 Russian, 1 English.
extern int lang;

// Text in the chosen language.
inline const char *tr(const char *ru, const char *en) { return lang == 0 ? ru : en; }

// Text of an exchange state (0..13, bit 7 ignored).
std::string state_text(uint8_t state);

// Every option of tovra, by key: each command's option table names those it
// reads, and the command finds them in its request by these keys.
enum opt : int {
    o_port, o_speed, o_address, o_timeout, o_family,                 // the link to the meter
    o_output, o_force, o_info, o_path, o_yes, o_scan_timeout,         // meter commands
    o_archive, o_range, o_interval, o_lang, o_beyond,                 // the archive of a file
    o_format, o_xls, o_text, o_all,                                   // show, export
    o_param, o_width, o_height, o_scale, o_position, o_marks,         // plot
    o_db, o_keep, o_from, o_to, o_every, o_list,                      // history, collect
    o_arc,                                                            // config (and o_from)
    o_count
};

// One row of a command's option table: the option as the reader takes it
// (name, what follows, key), the name of its value and its help line, each
// in both languages. A row without help is read but not listed (a second
// name, or an option the usage lines show).
struct option_row {
    t5::cmdline::option read;
    const char *value_ru = nullptr, *value_en = nullptr;
    const char *help_ru = nullptr, *help_en = nullptr;
};

// The help of a command and the options it reads: usage lines, the options
// with help (a line break in a help text continues it under the column),
// and a note after them.
struct command_help {
    const char *usage_ru, *usage_en;
    std::span<const option_row> options;
    const char *note_ru = nullptr, *note_en = nullptr;
    // A command line it cannot read shows the usage on standard error too.
    bool usage_on_error = false;
};

// A command's command line, read by its table.
class request {
public:
    const command_help *help = nullptr;
    std::vector<std::string> words;       // the command's words as given
    std::vector<std::string> positional;  // the words that are no option

    bool has(opt key) const { return given_[key]; }
    // The (first) value of an option given, if it was.
    std::optional<std::string> get(opt key) const;
    const std::vector<std::string> &values(opt key) const { return values_[key]; }
    // The value of every time an option of one value was given, in order
    // (an option that may come more than once).
    const std::vector<std::string> &every(opt key) const { return every_[key]; }
    void set(opt key, std::vector<std::string> values = {});

private:
    std::array<bool, o_count> given_ {};
    std::array<std::vector<std::string>, o_count> values_ {};
    std::array<std::vector<std::string>, o_count> every_ {};
};

// Runs a command on its words: --help or -h anywhere shows its help (before
// any other check, so that help never depends on the rest being right);
// otherwise the words are read by its option table, a --lang among them
// taking effect, and a command line that cannot be read ends with status 2.
int run_command(const command_help &help, int (*run)(const request &), int argc, char **argv);

// The help of a command on out.
void print_help(const command_help &help, FILE *out);

// The link options, which most meter commands read.
inline constexpr option_row port_row {{"--port", t5::cmdline::takes::value, o_port}, "P", "P",
    "COM1, COM2 или путь устройства (/dev/ttyUSB0, /dev/pts/3); по умолчанию COM1",
    "COM1, COM2 or a device path (/dev/ttyUSB0, /dev/pts/3); default COM1"};
inline constexpr option_row speed_row {{"--speed", t5::cmdline::takes::value, o_speed}, "B", "B",
    "скорость, бит/с (600 ... 115200); по умолчанию 2400", "bit rate (600 ... 115200); default 2400"};
inline constexpr option_row family_row {{"--family", t5::cmdline::takes::value, o_family}, "F", "F",
    "statd2 (по умолчанию), serv или stat", "statd2 (default), serv or stat"};
inline constexpr option_row address_row {{"--address", t5::cmdline::takes::value, o_address}, "N", "N",
    "сетевой адрес прибора 0..31 (включает адресацию)", "the meter's network address 0..31 (turns addressing on)"};
inline constexpr option_row timeout_row {{"--timeout", t5::cmdline::takes::value, o_timeout}, "S", "S",
    "время ожидания ответа, с (по умолчанию 2)", "response timeout in seconds (default 2)"};

// What download and storage download do with the archive.
inline constexpr option_row output_row {{"-o", t5::cmdline::takes::value, o_output}, "ФАЙЛ", "FILE",
    "сохранить архив в файл (.st5, .sc5, .tv5)", "save the archive to FILE (.st5, .sc5, .tv5)"};
inline constexpr option_row output_long_row {{"--output", t5::cmdline::takes::value, o_output}};
inline constexpr option_row force_row {{"--force", t5::cmdline::takes::nothing, o_force}, nullptr, nullptr,
    "перезаписать существующий файл архива", "overwrite an existing archive file"};
inline constexpr option_row info_row {{"--info", t5::cmdline::takes::nothing, o_info}, nullptr, nullptr,
    "показать параметры и архивы загруженного", "show the parameters and archives downloaded"};

// Applies --port, --speed, --address and --timeout to the library. Returns
// false with an error message for a bad value.
bool apply_link_options(const request &a, std::string &error);

// Family code of --family (statd2, serv, stat), default stat_d2.
bool family_code(const request &a, uint8_t &code, std::string &error);

// Waits for the running job, drawing progress and the state text on
// standard error; Ctrl-C asks the library to break. True when the job
// succeeded.
bool wait_for_job(const char *what);

// Catches Ctrl-C while it lives (the previous handling comes back after).
class interrupt_watch {
public:
    interrupt_watch();
    ~interrupt_watch();
    interrupt_watch(const interrupt_watch &) = delete;
    interrupt_watch &operator=(const interrupt_watch &) = delete;
    // Whether Ctrl-C came since the watch began.
    bool interrupted() const;

private:
    struct sigaction old_ {};
};

// One error line on standard error; returns the exit status to use.
int fail(const std::string &message, int status = 1);

// Why the last exchange failed: its state, and the reason the port could not
// be opened when it could not.
std::string exchange_reason();

// The commands: each runs on its request and returns the exit status; the
// help of each is beside it, and the table in main.cpp names them all.
int cmd_download(const request &a);
int cmd_type(const request &a);
int cmd_curvals(const request &a);
int cmd_erase(const request &a);
int cmd_info(const request &a);
int cmd_show(const request &a);
int cmd_export(const request &a);
int cmd_plot(const request &a);
int cmd_scan(const request &a);
int cmd_storage(const request &a);
int cmd_devices(const request &a);
int cmd_config(const request &a);
int cmd_ports(const request &a);
extern const command_help download_help, type_help, curvals_help, erase_help, info_help, show_help, export_help,
    plot_help, scan_help, storage_help, devices_help, config_help, ports_help;

// Runs a download of the family and returns its handle (shared by download,
// info and config show).
int run_download(uint8_t family, uint8_t &handle);

// The commutator device list (tovracom.ini): the entries up to the first
// empty path.
std::vector<tprib_rec> load_devices();

// Switches the commutators along a device path (5\0); a malformed path is
// reported through the library's message handler. True when switched.
bool switch_path(const std::string &path);

// A text as a JSON string, and as a CSV field (quoted only when it must be).
std::string json_string(const std::string &s);
std::string csv_field(const std::string &s);

}  // namespace cli
