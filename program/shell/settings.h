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
// The archive folder a first start makes in the user's documents folder.
inline constexpr const char *archive_folder_name = "Tovra archives";

struct start_settings {
    std::string archive_folder;
    // Texts for the speed and port choices; absent when the key is missing
    // or the value was missing (a default written now is not shown in this
    // run).
    std::optional<std::string> speed;
    std::optional<std::string> port;
    bool key_found = false;
    bool key_created = false;  // made by this start
};

// Reads the settings at start. Without the key (no setup has run) it is made
// in the user's store with "arcdir" = the documents folder + "/Tovra
// archives" (the folder made too); then, as with every key, a missing
// "speed" or "comport" is written with its default, shown from the next
// start on; a key made now shows them in this run already. Only when the
// key cannot be made are the documents folder and
// the window's defaults used.
start_settings read_start_settings();

// Writes the speed and port texts when the key exists; false otherwise.
bool write_settings(const std::string &speed, const std::string &port);

// The folder the user's last file dialog chose, kept per user across runs;
// empty when none was kept.
std::string last_dialog_folder();
// False when it could not be kept.
bool set_last_dialog_folder(const std::string &folder);

// The folder of the user's own files of the program ("lang.ini",
// "vamilors.ini"): ${XDG_CONFIG_HOME:-~/.config}/tovra.
std::string user_config_folder();

}  // namespace t5::shell
