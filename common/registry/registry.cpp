// The registry store on text files.
#include "registry/registry.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fileio/fileio.h"
#include "text/ascii.h"
#include "text/lines.h"

namespace t5::registry {
namespace fs = std::filesystem;

namespace {

// This is the shell-folders key path as normalized_key() produces it: lower case with "/" between
// the parts. is_shell_folders() compares against it, so it must stay in that form.
constexpr std::string_view shell_folders_key = "software/microsoft/windows/currentversion/explorer/shell folders";

constexpr auto lower = ascii_lower;
constexpr auto same_name = ascii_iequal;

// An unset variable and an empty one both give the empty string, so callers treat them alike.
std::string env(const char *name)
{
    const char *v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// A non-empty $HOME wins. Otherwise the password entry of the real user id gives the folder. When
// neither gives one, the result is empty.
std::string home_folder()
{
    std::string home = env("HOME");
    if (!home.empty())
        return home;
    // sysconf gives -1 when the system sets no limit; 16384 bytes are used then.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd pw {};
    passwd *found = nullptr;
    // getpwuid_r returns 0 with found left null when there is no entry, so found is checked as
    // well as the result.
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

// An XDG base folder: the variable when it holds an absolute path, else the
// fallback under the home folder.
std::string xdg_base(const char *variable, const char *under_home)
{
    // A relative value such as "config" is ignored and the fallback under the home folder is used.
    std::string v = env(variable);
    if (!v.empty() && v.front() == '/')
        return v;
    std::string home = home_folder();
    return home.empty() ? std::string() : home + "/" + under_home;
}

// The key path in lower case with "/" between its parts; empty when unusable.
std::string normalized_key(std::string_view key_path)
{
    std::string result;
    std::string part;
    // Appends the gathered part. It returns false on "." or "..", which as file path parts would
    // name the same or the parent folder.
    auto flush = [&]() -> bool {
        if (part.empty())
            return true;
        if (part == "." || part == "..")
            return false;
        if (!result.empty())
            result += '/';
        result += part;
        part.clear();
        return true;
    };
    for (char c : key_path) {
        // A "/" would act as a separator in the file path and a NUL would cut the C string given
        // to the system, so either makes the whole path unusable.
        if (c == '/' || c == '\0')
            return {};
        if (c == '\\') {
            if (!flush())
                return {};
        } else {
            // Only ASCII letters are lowered. UTF-8 bytes pass unchanged, so Cyrillic names that
            // differ in case map to different files.
            part += lower(c);
        }
    }
    // The last part has no backslash after it and is flushed here. An empty or all-backslash path
    // leaves result empty, which callers take as unusable.
    if (!flush())
        return {};
    return result;
}

// The result is empty when there is no root or the path was unusable, so one emptiness check
// covers both. For example, current_user with "software/tovra" gives
// <root>/hkey_current_user/software/tovra.reg.
fs::path file_of(hive h, const std::string &normalized)
{
    fs::path r = root();
    if (r.empty() || normalized.empty())
        return {};
    return r / hive_name(h) / (normalized + ".reg");
}

// Only the current-user hive has the computed values; the same path under another hive is an
// ordinary key.
bool is_shell_folders(hive h, const std::string &normalized)
{
    return h == hive::current_user && normalized == shell_folders_key;
}

// The value a shell-folder name stands for, if it is one of them.
std::optional<std::string> shell_folder_value(std::string_view name)
{
    // Each call reads user-dirs.dirs afresh through xdg_user_folders(), so edits to that file show
    // at once.
    if (same_name(name, "Personal"))
        return xdg_user_folders().documents;
    if (same_name(name, "Desktop"))
        return xdg_user_folders().desktop;
    if (same_name(name, "Programs"))
        return xdg_user_folders().programs;
    return std::nullopt;
}

bool regular_file(const fs::path &p)
{
    std::error_code ec;
    // The error_code overload keeps a missing or unreadable path from throwing; any error reads as
    // not a regular file.
    return fs::is_regular_file(p, ec);
}

std::string_view name_of(std::string_view line, bool &has_equals)
{
    // The name ends at the first "=", so a value may hold "=": "a=b=c" gives name "a" and value
    // "b=c". A line without "=" holds no value, and writers copy it unchanged.
    std::size_t eq = line.find('=');
    has_equals = eq != std::string_view::npos;
    return has_equals ? line.substr(0, eq) : line;
}

// Creates the folders down to dir, each readable by the user only.
bool make_folders(const fs::path &dir)
{
    std::error_code ec;
    if (fs::is_directory(dir, ec))
        return true;
    // Parents are made first by recursion. The parent_path() != dir test stops at "/", whose
    // parent is itself.
    if (dir.has_parent_path() && dir.parent_path() != dir && !make_folders(dir.parent_path()))
        return false;
    // The umask can clear bits of 0700, so the chmod sets the mode again.
    if (::mkdir(dir.c_str(), 0700) == 0) {
        ::chmod(dir.c_str(), 0700);  // whatever the umask took away
        return true;
    }
    // EEXIST can come from another process creating the folder meanwhile, or from a non-folder of
    // that name, which the directory test rejects.
    if (errno == EEXIST)
        return fs::is_directory(dir, ec);
    return false;
}

// Creates an empty key file when none exists.
bool make_key_file(const fs::path &file)
{
    if (!make_folders(file.parent_path()))
        return false;
    // O_EXCL makes an existing file fail with EEXIST instead of being truncated, so an existing
    // key keeps its values.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        return ::close(fd) == 0;
    }
    return errno == EEXIST && regular_file(file);
}

// Replaces the file's content whole; the file stays readable by the user only.
bool write_lines(const fs::path &file, const std::vector<std::string> &lines)
{
    // Each line is followed by LF, so the file ends in a line break. The negated result of
    // replace_file is the success flag.
    return !replace_file(file.string(), join_lines(lines, "\n"), {.mode = 0600, .force_mode = true});
}

bool acceptable_name(std::string_view name)
{
    // The explicit length keeps the NUL in the set, since a view of the literal alone would stop
    // before it. "=" is refused because the first "=" of a line ends the name.
    return name.find_first_of(std::string_view("=\r\n\0", 4)) == std::string_view::npos;
}

bool acceptable_value(std::string_view value)
{
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::optional<int32_t> parse_integer(std::string_view text)
{
    // Only spaces are trimmed, and from_chars takes an optional '-' and digits. So " 42 " reads
    // 42, while "+42", "4x", "\t1" and "3000000000" (out of range) read absent.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    int32_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole trimmed text must be consumed, so trailing characters make the value absent.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return v;
}

}  // namespace

const char *hive_name(hive h)
{
    switch (h) {
    case hive::classes_root: return "hkey_classes_root";
    case hive::current_user: return "hkey_current_user";
    case hive::local_machine: return "hkey_local_machine";
    }
    // Reached only for a hive value outside the three enumerators, such as one cast from a stray
    // number.
    return "hkey_unknown";
}

fs::path root()
{
    // The environment is read on every call, so changes take effect at once. With no variable and
    // no home folder the root is empty and every key operation fails.
    std::string r = env("TOVRA_REGISTRY");
    if (!r.empty())
        return r;
    std::string config = xdg_base("XDG_CONFIG_HOME", ".config");
    if (config.empty())
        return {};
    return fs::path(config) / "tovra" / "registry";
}

fs::path key_file(hive h, std::string_view key_path)
{
    return file_of(h, normalized_key(key_path));
}

bool key_exists(hive h, std::string_view key_path)
{
    std::string n = normalized_key(key_path);
    // The shell-folders key exists without a file, since its computed values need none.
    if (is_shell_folders(h, n))
        return true;
    fs::path f = file_of(h, n);
    return !f.empty() && regular_file(f);
}

bool delete_key(hive h, std::string_view key_path)
{
    std::string n = normalized_key(key_path);
    fs::path f = file_of(h, n);
    // The shell-folders key is never deleted. A key with no file gives false even if a folder of
    // subkeys is left over.
    if (f.empty() || is_shell_folders(h, n) || !regular_file(f))
        return false;
    std::error_code ec;
    // For .../software/tovra.reg the subkeys live in .../software/tovra/. They are removed first,
    // so a failure there leaves the key itself in place.
    fs::path subkeys = f.parent_path() / f.stem();  // the folder of its subkeys
    if (fs::is_directory(subkeys, ec)) {
        fs::remove_all(subkeys, ec);
        if (ec)
            return false;
    }
    // remove returns false when the file vanished meanwhile, which counts as failure.
    return fs::remove(f, ec) && !ec;
}

user_folders xdg_user_folders()
{
    user_folders u;
    std::string home = home_folder();
    std::string config = xdg_base("XDG_CONFIG_HOME", ".config");
    if (!config.empty()) {
        // A missing or unreadable user-dirs.dirs gives no lines, so only the defaults below apply.
        for (const std::string &line : read_lines(config + "/user-dirs.dirs").value_or(std::vector<std::string>())) {
            // Lines read like XDG_DESKTOP_DIR="$HOME/Desktop" (shell syntax).
            std::string_view s = line;
            while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
                s.remove_prefix(1);
            if (s.empty() || s.front() == '#')
                continue;
            std::size_t eq = s.find('=');
            if (eq == std::string_view::npos)
                continue;
            std::string_view var = s.substr(0, eq);
            std::string_view raw = s.substr(eq + 1);
            while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t'))
                raw.remove_suffix(1);
            std::string value;
            // Inside double quotes a backslash takes the next byte as it is: "a\"b" gives a"b. A
            // backslash at the very end is kept.
            if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
                raw = raw.substr(1, raw.size() - 2);
                for (std::size_t i = 0; i < raw.size(); ++i) {
                    if (raw[i] == '\\' && i + 1 < raw.size())
                        ++i;
                    value += raw[i];
                }
            } else {
                value = raw;
            }
            std::string path;
            for (std::string_view prefix : {std::string_view("$HOME"), std::string_view("${HOME}")}) {
                // "$HOME" must end the value or be followed by "/", so "$HOMEX/a" is not expanded.
                // With HOME=/home/u, "$HOME/Documents" gives /home/u/Documents.
                if (value.compare(0, prefix.size(), prefix) == 0 &&
                    (value.size() == prefix.size() || value[prefix.size()] == '/')) {
                    if (!home.empty())
                        path = home + value.substr(prefix.size());
                    break;
                }
            }
            // Values that are neither under $HOME nor absolute are skipped, leaving the default.
            if (path.empty() && !value.empty() && value.front() == '/')
                path = value;
            // Trailing slashes are trimmed, but a lone "/" is kept.
            while (path.size() > 1 && path.back() == '/')
                path.pop_back();
            if (path.empty())
                continue;
            // A later line for the same variable overrides an earlier one.
            if (var == "XDG_DOCUMENTS_DIR")
                u.documents = path;
            else if (var == "XDG_DESKTOP_DIR")
                u.desktop = path;
        }
    }
    if (u.documents.empty() && !home.empty())
        u.documents = home + "/Documents";
    if (u.desktop.empty() && !home.empty())
        u.desktop = home + "/Desktop";
    // programs has no entry in user-dirs.dirs; it comes only from the data base and stays empty
    // when that is unknown.
    std::string data = xdg_base("XDG_DATA_HOME", ".local/share");
    if (!data.empty())
        u.programs = data + "/applications";
    return u;
}

bool key::open(hive h, std::string_view key_path, bool create)
{
    // Closing first means a failed open leaves the key closed, not pointing at the previous file.
    close();
    std::string n = normalized_key(key_path);
    fs::path f = file_of(h, n);
    if (f.empty())
        return false;
    bool shell = is_shell_folders(h, n);
    // The shell-folders key opens without a file; its file is made only when a stored value is
    // first written.
    if (!shell && !regular_file(f)) {
        if (!create)
            return false;
        // Create the parent keys first, as a key always has its parents.
        std::string partial;
        std::size_t start = 0;
        // For "a/b/c" this makes a.reg, a/b.reg and a/b/c.reg in turn, each folder before its
        // file. Existing files keep their content.
        while (true) {
            std::size_t slash = n.find('/', start);
            partial = n.substr(0, slash);
            if (!make_key_file(file_of(h, partial)))
                return false;
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
    }
    file_ = f;
    shell_folders_ = shell;
    open_ = true;
    return true;
}

void key::close()
{
    file_.clear();
    open_ = false;
    shell_folders_ = false;
}

std::optional<std::string> key::read_string(std::string_view name) const
{
    if (!open_)
        return std::nullopt;
    // Computed names are answered before the file is read, so a stored line of the same name is
    // never seen.
    if (shell_folders_) {
        if (auto v = shell_folder_value(name))
            return v;
    }
    // The file is read afresh on every call. If it has gone, every value reads as absent.
    auto lines = read_lines(file_);
    if (!lines)
        return std::nullopt;
    for (const std::string &l : *lines) {
        bool has_equals = false;
        std::string_view n = name_of(l, has_equals);
        // The first matching line wins; later duplicates are ignored.
        if (has_equals && same_name(n, name))
            return l.substr(n.size() + 1);
    }
    return std::nullopt;
}

bool key::value_exists(std::string_view name) const
{
    // Through read_string, a computed shell-folder name exists even when the folder it stands for
    // is empty.
    return read_string(name).has_value();
}

std::optional<int32_t> key::read_integer(std::string_view name) const
{
    auto text = read_string(name);
    if (!text)
        return std::nullopt;
    return parse_integer(*text);
}

bool key::write_string(std::string_view name, std::string_view value)
{
    if (!open_ || !acceptable_name(name) || !acceptable_value(value))
        return false;
    // Computed names refuse writes. Other names on the shell-folders key go to a file created on
    // the first write.
    if (shell_folders_) {
        if (shell_folder_value(name))
            return false;
        if (!regular_file(file_) && !make_key_file(file_))
            return false;
    }
    auto lines = read_lines(file_);
    if (!lines)
        return false;
    std::vector<std::string> out;
    out.reserve(lines->size() + 1);
    bool written = false;
    // Line order is kept, and the first matching line is replaced in place, keeping its original
    // spelling of the name. A new name is appended at the end.
    for (std::string &l : *lines) {
        bool has_equals = false;
        std::string_view n = name_of(l, has_equals);
        if (has_equals && same_name(n, name)) {
            if (written)
                continue;  // a repeated name is dropped
            out.push_back(std::string(n) + "=" + std::string(value));
            written = true;
        } else {
            out.push_back(std::move(l));
        }
    }
    if (!written)
        out.push_back(std::string(name) + "=" + std::string(value));
    return write_lines(file_, out);
}

bool key::write_integer(std::string_view name, int32_t value)
{
    // to_string gives plain decimal with an optional '-', which parse_integer reads back.
    return write_string(name, std::to_string(value));
}

bool key::delete_value(std::string_view name)
{
    if (!open_ || (shell_folders_ && shell_folder_value(name)))
        return false;
    auto lines = read_lines(file_);
    if (!lines)
        return false;
    std::vector<std::string> out;
    bool found = false;
    for (std::string &l : *lines) {
        bool has_equals = false;
        std::string_view n = name_of(l, has_equals);
        // Every line with the name is removed, duplicates included.
        if (has_equals && same_name(n, name))
            found = true;
        else
            out.push_back(std::move(l));
    }
    // Nothing is rewritten when the name was absent.
    return found && write_lines(file_, out);
}

}  // namespace t5::registry
