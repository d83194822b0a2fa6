// tovra: the command-line client of tovracom. Standard output carries data,
// standard error carries progress and messages.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// 0 Russian, 1 English.
extern int lang;

// Text in the chosen language.
inline const char *tr(const char *ru, const char *en) { return lang == 0 ? ru : en; }

// Text of an exchange state (0..13, bit 7 ignored).
std::string state_text(uint8_t state);

// Parsed command line of one subcommand: options with values, flags, and
// positional arguments.
struct args {
    std::map<std::string, std::string> values;
    std::vector<std::string> flags;
    std::vector<std::string> positional;

    bool has(const std::string &flag) const;
    std::optional<std::string> get(const std::string &name) const;
};

// Splits argv by the given option names (those take a value).
bool parse(int argc, char **argv, const std::vector<std::string> &with_value, const std::vector<std::string> &flags,
           args &out, std::string &error);

// Applies --port, --speed, --address and --timeout to the library. Returns
// false with an error message for a bad value.
bool apply_link_options(const args &a, std::string &error);

// Family code of --family (statd2, serv, stat), default stat_d2.
bool family_code(const args &a, uint8_t &code, std::string &error);

// Waits for the running job, drawing progress and the state text on
// standard error; Ctrl-C asks the library to break. True when the job
// succeeded.
bool wait_for_job(const char *what);

// True when --help or -h stands anywhere among the arguments (before any
// other check, so that help never depends on the rest being right).
bool asks_for_help(int argc, char **argv);

// One error line on standard error; returns the exit status to use.
int fail(const std::string &message, int status = 1);

// The reason the port could not be opened, if any.
std::string port_problem();

int cmd_download(int argc, char **argv);
int cmd_type(int argc, char **argv);
int cmd_curvals(int argc, char **argv);
int cmd_erase(int argc, char **argv);
int cmd_info(int argc, char **argv);
int cmd_show(int argc, char **argv);
int cmd_export(int argc, char **argv);
int cmd_plot(int argc, char **argv);
int cmd_scan(int argc, char **argv);
int cmd_storage(int argc, char **argv);
int cmd_devices(int argc, char **argv);

// Switches the commutators along a device path (5\0); a malformed path is
// reported through the library's message handler. True when switched.
bool switch_path(const std::string &path);

}  // namespace cli
