// A small registry store for the main program, the library and the setup
// program. Keys live as text files under one root folder:
//
//   <root>/<hive>/<key path in lower case, "\" as "/">.reg
//
// each holding "name=value" lines in UTF-8 (the empty name is the key's
// default value). The root is $TOVRA_REGISTRY, else
// ${XDG_CONFIG_HOME:-$HOME/.config}/tovra/registry. A key exists exactly when
// its file exists; value names compare without regard to ASCII letter case;
// files are written whole through a temporary file and a rename, and only
// their owner may read them.
//
// The values "Personal", "Desktop" and "Programs" of the current user's
// "Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders" key are
// not stored: they are the user's documents and desktop folders (XDG user
// directories) and the folder of application launchers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace t5::registry {

enum class hive : uint8_t { classes_root, current_user, local_machine };

// The folder name of a hive under the root ("hkey_local_machine", ...).
const char *hive_name(hive h);

// The root folder of the store; empty when neither $TOVRA_REGISTRY nor a home
// folder is known.
std::filesystem::path root();

// The file of a key; empty when the key path is not usable (empty, or a
// component "." or "..", or a "/" or NUL byte in it).
std::filesystem::path key_file(hive h, std::string_view key_path);

bool key_exists(hive h, std::string_view key_path);

// Removes a key with all its subkeys. False when the key did not exist or
// could not be removed.
bool delete_key(hive h, std::string_view key_path);

// The user's folders that the shell-folder values stand for.
struct user_folders {
    std::string documents;  // XDG_DOCUMENTS_DIR, else ~/Documents
    std::string desktop;    // XDG_DESKTOP_DIR, else ~/Desktop
    std::string programs;   // ${XDG_DATA_HOME:-~/.local/share}/applications
};
user_folders xdg_user_folders();

// An open key. Every read goes to the file as it is now; every change
// rewrites the file whole.
class key {
public:
    key() = default;

    // Opens the key; with create, missing parent keys and the key itself are
    // created (empty). Without create a missing key fails to open.
    bool open(hive h, std::string_view key_path, bool create);
    void close();
    bool is_open() const { return open_; }

    bool value_exists(std::string_view name) const;
    std::optional<std::string> read_string(std::string_view name) const;
    // Integers are kept as decimal text; a value that is not a whole 32-bit
    // number reads as absent.
    std::optional<int32_t> read_integer(std::string_view name) const;

    // False when the key is not open, the file is gone or cannot be written,
    // the name holds "=", CR, LF or NUL, or the value holds CR, LF or NUL.
    // A shell-folder value cannot be written.
    bool write_string(std::string_view name, std::string_view value);
    bool write_integer(std::string_view name, int32_t value);

    // False when the value did not exist or the file could not be written.
    bool delete_value(std::string_view name);

private:
    std::filesystem::path file_;
    bool open_ = false;
    bool shell_folders_ = false;
};

}  // namespace t5::registry
