// The setup program's work without windows: the folders it creates and
// counts, the version check, copying the distribution folder, the desktop
// entries and file types, the registry entries, and removing all of it again
// (the uninstaller and a failed setup share that).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace t5::setup {

// Where things go for the user who runs the setup.
struct environment {
    bool system_wide = false;   // run by root: /opt and /usr/local instead of the home folder
    std::string home;           // the home folder
    std::string data_home;      // ~/.local/share, or /usr/local/share system-wide
    std::string applications;   // <data_home>/applications: the folder of program launchers
    std::string desktop;        // the user's desktop folder
    std::string documents;      // the user's documents folder

    // The program group: <applications>/TOVRA.
    std::string group_folder() const { return applications.empty() ? std::string() : applications + "/TOVRA"; }
    std::string mime_folder() const { return data_home + "/mime"; }
    std::string icon_file() const { return data_home + "/icons/hicolor/256x256/apps/lorvex.png"; }
};

// The environment of this process (root or not, HOME and the XDG folders).
environment current_environment();

// The default installation folder: ~/.local/opt/tovra/unit_42/vamilor, or
// /opt/tovra/unit_42/vamilor system-wide.
std::string default_install_path(const environment &env);

// The files of the distribution folder, in the order they are copied.
std::span<const char *const> distribution_files();
inline constexpr const char *program_file = "lorvex";
inline constexpr const char *uninstaller_file = "uninst";
inline constexpr const char *icon_file_name = "lorvex.png";
// Files the installed program writes beside itself; they go with it.
std::span<const char *const> program_side_files();

// The registry keys of the setup.
inline constexpr const char *settings_key = "Software\\Tovra\\unit_42\\Vamilor";
inline constexpr const char *app_paths_key = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\lorvex";
inline constexpr const char *uninstall_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\lorvex";
inline constexpr const char *file_type_name = "Tovra stationary archive V3";
inline constexpr const char *version_text = "1.1";

// The MIME description of the archive files (shared-mime-info XML) and its
// file name under <mime folder>/packages.
std::string_view mime_xml();
inline constexpr const char *mime_xml_name = "tovra-archives.xml";

// ---- Folders -------------------------------------------------------------

// Creates a folder with its missing parents. levels becomes the number of
// folder levels created (0 first). A folder that already exists creates no
// level and gives false, as does one that cannot be created.
bool create_folder_levels(const std::string &path, int &levels);

// Removes the last `levels` levels of path, deepest first, each only when it
// is empty; levels counts down as they go (and stops at a folder that stays).
void remove_created_folders(std::string path, int &levels);

// Makes new_path the install path: the levels created for the old one are
// removed first (only empty folders go), then new_path is created with its
// parents when it does not exist, and levels counts what that made. When
// new_path cannot be created, the old path is made again and kept; false.
bool move_install_path(std::string &install_path, int &levels, const std::string &new_path);

// The path without trailing "/" (except for "/" itself).
std::string without_trailing_slash(std::string path);

// ---- Version check -------------------------------------------------------

// The question to ask about a registered version: 500 (newer than this
// setup), 502 (the same), 501 (older), 0 (none: no value, or not of the form
// digits "." digits).
int32_t version_question(const std::optional<std::string> &registered);
// The same for the version the registry holds now.
int32_t registered_version_question();

// ---- Copying -------------------------------------------------------------

// The folder of this program's own file ("" when unknown).
std::string own_folder();

struct copy_result {
    bool ok = true;
    std::string failed_file;  // the file that could not be copied
    std::string reason;
};

// Copies the distribution files from source to destination, each written
// whole beside its target and renamed over it, so a failure leaves every
// target either old or new, never cut short. On a failure the files this
// call created (not those it replaced) are removed again.
copy_result copy_distribution(const std::string &source, const std::string &destination);

// ---- Desktop -------------------------------------------------------------

// The Exec line's value for the installed program, with its file argument.
std::string desktop_exec(const std::string &install_path);
// The text of a desktop entry starting the installed program. With
// mime_types, it says which files it opens.
std::string desktop_entry(const std::string &install_path, const std::string &name, const std::string &comment,
                          bool mime_types);
// The file name on the desktop for a shortcut text ("/" cannot be part of a
// file name; an empty text gives the setup's default shortcut text).
std::string desktop_shortcut_file(const environment &env, const std::string &shortcut_name);

struct shortcut_request {
    std::string install_path;
    std::string shortcut_name;
    bool on_desktop = true;
    uint8_t language = 0;
};
// The program group entry, the desktop shortcut (when asked, marked
// executable and trusted), the file types with their icon, and the desktop
// databases refreshed. False with a reason at the first failure.
bool create_shortcuts(const environment &env, const shortcut_request &request, std::string &reason);

// ---- Registration --------------------------------------------------------

struct registration {
    std::string install_path;
    std::string shortcut_name;
    int created_levels = 0;
    uint8_t language = 0;
};
// Writes the registry entries. False when a key could not be opened or a
// value not written.
bool register_installation(const environment &env, const registration &r);

// The environment with the folders the registered installation used for its
// desktop entries, file types and icon.
environment registered_environment(environment env);

// True when the registry names this folder as the installed program's.
bool registered_here(const std::string &install_path);

// ---- Removal -------------------------------------------------------------

struct removal {
    std::string install_path;
    int levels = 0;              // created folder levels to remove
    bool registration = true;    // the registry entries and file types are this installation's
};
// Removes what the setup made for install_path: its files (and the files the
// program wrote beside itself), the desktop entries that start its program,
// the file types and icon, the registry entries, an empty archive folder and
// the created folder levels. Nothing that was not made by the setup or the
// program goes: a folder that still holds files stays. Returns the paths of
// what could not be removed (missing things are not listed).
std::vector<std::string> remove_installation(const environment &env, const removal &r);

// Runs a desktop database tool when it is installed ("" on success; the
// program's name when it is missing is not an error).
void refresh_desktop_databases(const environment &env);

// ---- The uninstaller -----------------------------------------------------

// The Exec line's value of the uninstaller's menu entry.
std::string uninstaller_exec(const std::string &install_path);

// The language the uninstaller of folder speaks: the one the program last
// used (lang.ini beside it, then in the user's config folder), else the
// locale of the environment.
uint8_t uninstaller_language(const std::string &folder);

struct uninstall_result {
    std::vector<std::string> left;  // what could not be removed
    bool folder_stays = false;      // the installation folder stays (it holds archives)
};
// Removes the installation in folder: with the created levels and the
// desktop folders the registry holds for it when it is the registered one,
// otherwise only its files and the desktop entries that start it.
uninstall_result uninstall(const std::string &folder);

// A pool text with its CR LF line breaks as single line feeds and its "%s"
// replaced by arg.
std::string message_text(const std::string &pool_text, const std::string &arg = {});

}  // namespace t5::setup
