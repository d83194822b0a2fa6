// The program's settings in the registry store: the archive folder, the
// speed text and the port text under HKEY_LOCAL_MACHINE
// "Software\Tovra\unit_42\Vamilor", and the user's documents folder as the
// default archive folder.
#pragma once

#include <optional>
#include <string>

namespace t5::shell {

inline constexpr const char *settings_key = "Software\\Tovra\\unit_42\\Vamilor";
inline constexpr const char *default_speed_text = "9600";
inline constexpr const char *default_port_text = "COM2";

struct start_settings {
    std::string archive_folder;
    // Texts for the speed and port choices; absent when the key is missing
    // or the value was missing (a default written now is not shown in this
    // run).
    std::optional<std::string> speed;
    std::optional<std::string> port;
    bool key_found = false;
};

// Reads the settings at start. The key is never created: without it nothing
// is written and the archive folder is the documents folder. With it, a
// missing "speed" or "comport" is written with its default.
start_settings read_start_settings();

// Writes the speed and port texts when the key exists; false otherwise.
bool write_settings(const std::string &speed, const std::string &port);

}  // namespace t5::shell
