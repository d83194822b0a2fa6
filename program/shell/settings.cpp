// Reading and writing the program's registry values.
#include "settings.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "registry/registry.h"

namespace t5::shell {
namespace {

constexpr const char *shell_folders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

std::string default_folder()
{
    t5::registry::key k;
    if (k.open(t5::registry::hive::current_user, shell_folders, false)) {
        if (auto personal = k.read_string("Personal"))
            return *personal;
    }
    // Without a documents folder the home folder stands in for the root of
    // the system drive.
    const char *home = std::getenv("HOME");
    return home && *home ? std::string(home) : std::string("/");
}

}  // namespace

start_settings read_start_settings()
{
    start_settings s;
    const std::string fallback = default_folder();
    t5::registry::key k;
    if (!k.open(t5::registry::hive::local_machine, settings_key, false)) {
        // First start without a setup: make the key in the user's store as
        // the setup would, with the archive folder in the documents folder.
        const std::string folder = fallback + "/" + archive_folder_name;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (!k.open(t5::registry::hive::local_machine, settings_key, true) || !k.write_string("arcdir", folder)) {
            s.archive_folder = fallback;
            return s;
        }
        s.key_created = true;
    }
    s.key_found = true;
    s.archive_folder = k.read_string("arcdir").value_or(std::string());
    if (auto speed = k.read_string("speed"))
        s.speed = *speed;
    else
        k.write_string("speed", default_speed_text);
    if (auto port = k.read_string("comport"))
        s.port = *port;
    else
        k.write_string("comport", default_port_text);
    // A key made now shows its defaults at once: the close writes the shown
    // choice, which would otherwise put back 600 bit/s and COM1 for good.
    if (s.key_created) {
        s.speed = default_speed_text;
        s.port = default_port_text;
    }
    return s;
}

bool write_settings(const std::string &speed, const std::string &port)
{
    t5::registry::key k;
    if (!k.open(t5::registry::hive::local_machine, settings_key, false))
        return false;
    const bool a = k.write_string("speed", speed);
    const bool b = k.write_string("comport", port);
    return a && b;
}

namespace {

constexpr const char *dialogs_key = "Software\\Tovra\\unit_42\\Vamilor\\Dialogs";
constexpr const char *folder_value = "folder";

}  // namespace

std::string last_dialog_folder()
{
    t5::registry::key k;
    if (!k.open(t5::registry::hive::current_user, dialogs_key, false))
        return {};
    return k.read_string(folder_value).value_or(std::string());
}

bool set_last_dialog_folder(const std::string &folder)
{
    t5::registry::key k;
    return k.open(t5::registry::hive::current_user, dialogs_key, true) && k.write_string(folder_value, folder);
}

std::string user_config_folder()
{
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/')
        return std::string(xdg) + "/tovra";
    const char *home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.config/tovra";
}

}  // namespace t5::shell
