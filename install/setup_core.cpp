// The setup program's work without windows.
#include "setup_core.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "fileio/fileio.h"
#include "lang/lstring.h"
#include "lang/strings.h"
#include "registry/registry.h"

// The process environment, handed unchanged to spawned tools.
extern char **environ;

namespace t5::setup {
namespace fs = std::filesystem;

namespace {

// Key under the current user hive whose "Personal" value register_installation prefers as the
// documents folder.
constexpr const char *shell_folders_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char *scratch_text_file = "_arctms_.tx_";  // the program's text view file in the archive folder

// The files copy_distribution copies in this order, stopping at the first failure.
// remove_installation deletes the same list.
constexpr const char *dist_files[] = {
    "lorvex",            // the window program
    "uninst",            // the uninstaller
    "t5as3r.html",       // Russian help
    "libtovracom.so.0",  // the library, by the name programs load it
    "t5as3e.html",       // English help
    "lorvex.png",        // the icon of the program and its files
};

// Files the installed program keeps beside itself. They are never copied, but they are deleted at
// removal.
constexpr const char *side_files[] = {"lang.ini", "vamilors.ini"};

constexpr const char *uninstaller_entry_name = "uninst.desktop";  // in the program group

// An unset variable and an empty one give the same empty result.
std::string env_value(const char *name)
{
    const char *v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// stat follows symbolic links. exists below uses lstat, so a dangling link still counts as
// present.
bool is_directory(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Yields nothing for a directory or a failed read. An empty file yields an empty string.
std::optional<std::string> read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in || is_directory(path))
        return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return data;
}

// Writes a file whole with the given permissions; the target is either the
// old or the new file. reason says why it failed.
bool write_whole(const std::string &target, std::string_view data, mode_t mode, std::string &reason)
{
    t5::replace_options options;
    options.mode = mode;
    // force_mode applies mode even when the target already exists with other permissions.
    options.force_mode = true;
    const t5::file_failure failure = t5::replace_file(target, data, options);
    if (failure)
        reason = t5::file_reason(failure.error);
    return !failure;
}

// Runs a tool with its arguments, its output discarded, waiting at most a few
// seconds for it. A tool that is not installed is skipped.
void run_tool(const std::vector<std::string> &args)
{
    // argv points into the strings of args, which must stay alive until the spawn returns. The
    // list ends with a null pointer.
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The tool's standard input, output and error all go to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawnp searches PATH. A nonzero result, such as a missing tool, skips the tool
    // silently.
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return;
    // Polls every 20 ms for up to 10 seconds. A tool still running then is killed and reaped so no
    // zombie remains. The exit status is never examined.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A value of the "string" type of desktop entries.
std::string desktop_string(std::string_view s)
{
    // Escapes backslash, newline, tab and carriage return. For example, a\b becomes a\\b.
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// One argument of an Exec line, quoted (the string escaping comes on top).
std::string exec_argument(std::string_view s)
{
    // Wraps in double quotes, puts a backslash before " ` $ and \, and doubles %. For example, a$%
    // becomes "a\$%%", and desktop_string then turns it into "a\\$%%".
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    return out + "\"";
}

// Lines of a text file, without their line ends.
std::vector<std::string> lines_of(const std::string &text)
{
    // Each CR or LF ends a line, so CRLF yields an extra empty line. Text after the last line end
    // is kept, and an empty final line is dropped.
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

// A desktop entry file whose Exec line is exec.
bool has_exec_line(const std::string &file, const std::string &exec)
{
    const auto text = read_file(file);
    if (!text)
        return false;
    const std::string wanted = "Exec=" + exec;
    // Only an exact whole-line match counts. Spaces around the = or a different quoting do not
    // match.
    for (const std::string &l : lines_of(*text))
        if (l == wanted)
            return true;
    return false;
}

// A desktop entry file that starts the program installed in install_path.
bool starts_program_of(const std::string &file, const std::string &install_path)
{
    // desktop_exec does not trim trailing slashes, so install_path must already be trimmed.
    return has_exec_line(file, desktop_exec(install_path));
}

bool remove_file(const std::string &path, std::vector<std::string> &left)
{
    // A file that is already gone counts as removed. Any other failure records the path in left.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT)
        return true;
    left.push_back(path);
    return false;
}

// Removes empty folders from `path` upwards, stopping at `stop` (kept).
void remove_empty_up_to(std::string path, const std::string &stop)
{
    // Climbs while path is strictly longer than stop and starts with it as a string. For example,
    // path /a/b/c with stop /a removes /a/b/c, then /a/b, and keeps /a. It stops at the first
    // rmdir failure.
    while (path.size() > stop.size() && path.compare(0, stop.size(), stop) == 0) {
        if (::rmdir(path.c_str()) != 0)
            return;
        const auto slash = path.rfind('/');
        if (slash == std::string::npos)
            return;
        path.resize(slash);
    }
}

// Deletes a registry key, then its parents as long as they hold neither
// values nor other keys.
void delete_key_and_empty_parents(t5::registry::hive h, std::string key_path)
{
    // Keys are stored as files, with a folder of the same stem for subkeys. A parent goes only
    // when its file is empty (no values) and its subkey folder is empty or absent.
    t5::registry::delete_key(h, key_path);
    while (true) {
        const auto slash = key_path.rfind('\\');
        if (slash == std::string::npos)
            break;
        key_path.resize(slash);
        const fs::path file = t5::registry::key_file(h, key_path);
        std::error_code ec;
        if (file.empty() || !fs::is_regular_file(file, ec) || fs::file_size(file, ec) != 0)
            break;
        const fs::path subkeys = file.parent_path() / file.stem();
        if (fs::exists(subkeys, ec) && !fs::is_empty(subkeys, ec))
            break;
        fs::remove(subkeys, ec);
        fs::remove(file, ec);
    }
    // The hive's folder goes when nothing is left in it.
    const fs::path hive_folder = t5::registry::root() / t5::registry::hive_name(h);
    std::error_code ec;
    // Then removes empty directories upward from the last key examined, up to and including the
    // hive's own folder. It stops at the first one that is not empty.
    for (fs::path p = t5::registry::key_file(h, key_path).parent_path();
         p.string().size() >= hive_folder.string().size(); p = p.parent_path()) {
        if (!fs::is_directory(p, ec) || !fs::is_empty(p, ec) || !fs::remove(p, ec))
            break;
    }
}

// The databases the desktop tools made when our entries were the only ones:
// a file type folder without packages holds nothing but what
// update-mime-database generated from them, and a launcher folder whose
// only file is the cache of update-desktop-database holds nothing else.
void remove_empty_caches(const environment &env)
{
    std::error_code ec;
    const fs::path mime = env.mime_folder();
    // A file type folder without packages is removed whole, including what the tool generated in
    // it.
    if (fs::is_directory(mime, ec) && !fs::exists(mime / "packages", ec))
        fs::remove_all(mime, ec);
    const fs::path applications = env.applications;
    if (fs::is_directory(applications, ec)) {
        bool only_cache = true;
        // An empty launcher folder also counts as holding only the cache, and is removed.
        for (const auto &entry : fs::directory_iterator(applications, ec))
            only_cache = only_cache && entry.path().filename() == "mimeinfo.cache";
        if (only_cache) {
            fs::remove(applications / "mimeinfo.cache", ec);
            fs::remove(applications, ec);
        }
    }
}

}  // namespace

environment current_environment()
{
    environment env;
    // Running as root means a system-wide installation into /usr/local/share.
    env.system_wide = ::geteuid() == 0;
    const t5::registry::user_folders folders = t5::registry::xdg_user_folders();
    env.home = env_value("HOME");
    env.desktop = folders.desktop;
    env.documents = folders.documents;
    if (env.system_wide) {
        env.data_home = "/usr/local/share";
    } else {
        std::string data = env_value("XDG_DATA_HOME");
        // A relative or empty XDG_DATA_HOME is ignored in favour of ~/.local/share.
        env.data_home = !data.empty() && data.front() == '/' ? data : env.home + "/.local/share";
    }
    env.applications = env.data_home + "/applications";
    return env;
}

std::string default_install_path(const environment &env)
{
    return env.system_wide ? std::string("/opt/tovra/unit_42/vamilor") : env.home + "/.local/opt/tovra/unit_42/vamilor";
}

std::span<const char *const> distribution_files() { return dist_files; }
std::span<const char *const> program_side_files() { return side_files; }

std::string without_trailing_slash(std::string path)
{
    // A lone "/" is kept. For example, "/opt//" becomes "/opt".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool create_folder_levels(const std::string &path, int &levels)
{
    // levels is reset and then counts only the folders this call made. An already existing path
    // returns false with levels 0.
    levels = 0;
    // Creates one folder, its missing parents first; counts what it made.
    auto create = [&levels](auto &self, const std::string &p) -> bool {
        if (::mkdir(p.c_str(), 0755) == 0) {
            ++levels;
            return true;
        }
        // ENOENT means a parent is missing. The parent is made first, recursively, and the mkdir
        // is retried. For example, /opt/a/b with only /opt present makes /opt/a and then /opt/a/b,
        // giving levels 2.
        if (errno != ENOENT)
            return false;  // it exists, or cannot be made at all
        const std::string trimmed = without_trailing_slash(p);
        const auto slash = trimmed.rfind('/');
        // No parent to make, or the parent would be the root.
        if (slash == std::string::npos || slash == 0)
            return false;
        self(self, trimmed.substr(0, slash));
        if (::mkdir(p.c_str(), 0755) != 0)
            return false;
        ++levels;
        return true;
    };
    const std::string p = without_trailing_slash(path);
    // Only absolute paths are accepted.
    if (p.empty() || p.front() != '/')
        return false;
    return create(create, p);
}

void remove_created_folders(std::string path, int &levels)
{
    path = without_trailing_slash(std::move(path));
    // Removes the deepest folder first, one level per count. A missing folder counts as removed.
    // On return, levels holds the count of created folders that still stand.
    while (levels > 0) {
        if (::rmdir(path.c_str()) != 0 && errno != ENOENT)
            return;  // it holds something: it and its parents stay
        --levels;
        const auto slash = path.rfind('/');
        if (slash == std::string::npos || slash == 0)
            return;
        path.resize(slash);
    }
}

bool move_install_path(std::string &install_path, int &levels, const std::string &new_path)
{
    const std::string target = without_trailing_slash(new_path);
    if (target.empty() || target.front() != '/')
        return false;
    // The same existing folder is kept as it is, with its created levels.
    if (without_trailing_slash(install_path) == target && is_directory(target))
        return true;
    remove_created_folders(install_path, levels);
    // An existing target needs no creation, so levels stays 0 and nothing will be removed for it
    // later.
    levels = 0;
    // The new folder may have been one of the old path's created levels.
    if (!is_directory(target) && !create_folder_levels(target, levels)) {
        levels = 0;
        // Restores the old path's folders, so a failed move leaves the old install path in place.
        create_folder_levels(install_path, levels);
        return false;
    }
    install_path = target;
    return true;
}

int32_t version_question(const std::optional<std::string> &registered)
{
    if (!registered)
        return 0;
    const std::string &v = *registered;
    // digits "." digits, and whatever follows the minor number is ignored
    std::size_t i = 0;
    long major = 0, minor = 0;
    // At most six digits are read for each number. For example, "1234567.1" reads six digits,
    // meets '7' instead of '.', and returns 0.
    while (i < v.size() && v[i] >= '0' && v[i] <= '9' && i < 6)
        major = major * 10 + (v[i++] - '0');
    if (i == 0 || i >= v.size() || v[i] != '.')
        return 0;
    const std::size_t minor_start = ++i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9' && i - minor_start < 6)
        minor = minor * 10 + (v[i++] - '0');
    if (i == minor_start)
        return 0;
    constexpr long this_major = 1, this_minor = 1;
    // Compared with this version, 1.1. A newer registered version gives 500, an older one 501, the
    // same one 502. For example, "1.3beta" gives 500 and "0.9" gives 501.
    if (major != this_major)
        return major > this_major ? 500 : 501;
    if (minor != this_minor)
        return minor > this_minor ? 500 : 501;
    return 502;
}

int32_t registered_version_question()
{
    t5::registry::key k;
    // No settings key, or no Version value, means nothing to ask.
    if (!k.open(t5::registry::hive::local_machine, settings_key, false))
        return 0;
    return version_question(k.read_string("Version"));
}

// Replaces the data and desktop folders with those the installation recorded, so removal looks
// where the entries were written. Missing or empty values keep the current ones.
environment registered_environment(environment env)
{
    t5::registry::key k;
    if (!k.open(t5::registry::hive::local_machine, uninstall_key, false))
        return env;
    if (auto data = k.read_string("DataFolder"); data && !data->empty()) {
        env.data_home = *data;
        env.applications = *data + "/applications";
    }
    if (auto desktop = k.read_string("DesktopFolder"); desktop && !desktop->empty())
        env.desktop = *desktop;
    return env;
}

std::string own_folder()
{
    std::error_code ec;
    // Uses the Linux /proc link to this process's own executable. A failure gives an empty folder.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return self.parent_path().string();
}

copy_result copy_distribution(const std::string &source, const std::string &destination)
{
    copy_result result;
    std::vector<std::string> created;
    for (const char *name : dist_files) {
        const std::string from = source + "/" + name;
        const std::string to = destination + "/" + name;
        struct stat st {};
        const bool had_target = exists(to);
        std::string reason;
        // The source must be a regular file. A directory at that name reports "cannot be read",
        // because it exists.
        const auto data = ::stat(from.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? read_file(from) : std::nullopt;
        if (!data) {
            reason = exists(from) ? "cannot be read" : "missing";
        } else if (write_whole(to, *data, st.st_mode & 0777, reason)) {
            // Only files that did not exist before are listed. A failure unlinks those, while
            // files replaced earlier in the list keep their new contents.
            if (!had_target)
                created.push_back(to);
            continue;
        }
        result.ok = false;
        result.failed_file = name;
        result.reason = reason;
        for (const std::string &c : created)
            ::unlink(c.c_str());
        return result;
    }
    return result;
}

std::string desktop_exec(const std::string &install_path)
{
    // For example, install path /opt/v gives "/opt/v/" followed by program_file, quoted, then "
    // /f:%f". The launcher replaces %f with the opened file.
    return desktop_string(exec_argument(install_path + "/" + program_file) + " /f:%f");
}

std::string desktop_entry(const std::string &install_path, const std::string &name, const std::string &comment,
                          bool mime_types)
{
    std::string e = "[Desktop Entry]\n"
                    "Type=Application\n"
                    "Name=" + desktop_string(name) + "\n"
                    "Comment=" + desktop_string(comment) + "\n"
                    "Exec=" + desktop_exec(install_path) + "\n"
                    "Path=" + desktop_string(install_path) + "\n"
                    "Icon=" + desktop_string(install_path + "/" + icon_file_name) + "\n"
                    "Terminal=false\n"
                    "Categories=Utility;\n";
    // Only the program group's entry declares the archive file types. The desktop shortcut does
    // not.
    if (mime_types)
        e += "MimeType=application/x-tovra-stationary-archive;application/x-tovra-serv-archive;"
             "application/x-tovra-stat-archive;\n";
    return e;
}

std::string desktop_shortcut_file(const environment &env, const std::string &shortcut_name)
{
    std::string name = shortcut_name;
    // Slashes become dashes. For example, "A/B" gives "A-B.desktop". An empty name, "." or ".."
    // falls back to text 114.
    for (char &c : name)
        if (c == '/')
            c = '-';
    if (name.empty() || name == "." || name == "..")
        name = t5::lang::install_localization().text(114);
    return env.desktop + "/" + name + ".desktop";
}

bool create_shortcuts(const environment &env, const shortcut_request &request, std::string &reason)
{
    auto &loc = t5::lang::install_localization();
    const std::string comment = loc.text(300, request.language);
    // Each create_folder_levels call resets levels, so this is scratch. Folders made here are not
    // counted anywhere.
    int levels = 0;
    // The program group: its entry also names the archive files it opens.
    const std::string group = env.group_folder();
    create_folder_levels(group, levels);
    if (!is_directory(group)) {
        reason = group + ": cannot be created";
        return false;
    }
    // The group entry is always named "Lorvex", and the shortcut name becomes its comment. The
    // desktop shortcut uses the shortcut name as its name and text 300 as its comment.
    if (!write_whole(group + "/lorvex.desktop", desktop_entry(request.install_path, "Lorvex", request.shortcut_name, true),
                      0644, reason)) {
        reason = group + "/lorvex.desktop: " + reason;
        return false;
    }
    // The uninstaller beside it, so that a desktop user finds it in the menu.
    const std::string uninstaller_entry = "[Desktop Entry]\n"
                                          "Type=Application\n"
                                          "Name=" + desktop_string(loc.text(706, request.language)) + "\n"
                                          "Exec=" + uninstaller_exec(request.install_path) + "\n"
                                          "Path=" + desktop_string(request.install_path) + "\n"
                                          "Icon=" + desktop_string(request.install_path + "/" + icon_file_name) + "\n"
                                          "Terminal=false\n"
                                          "Categories=Utility;\n";
    if (!write_whole(group + "/" + uninstaller_entry_name, uninstaller_entry, 0644, reason)) {
        reason = group + "/" + uninstaller_entry_name + ": " + reason;
        return false;
    }
    if (request.on_desktop) {
        const std::string file = desktop_shortcut_file(env, request.shortcut_name);
        create_folder_levels(env.desktop, levels);
        // Executable and marked trusted, so that the desktop starts it
        // without asking.
        if (!write_whole(file, desktop_entry(request.install_path, request.shortcut_name, comment, false), 0755,
                          reason)) {
            reason = file + ": " + reason;
            return false;
        }
        // Whether gio exists or succeeds does not affect the result.
        run_tool({"gio", "set", file, "metadata::trusted", "true"});
    }
    // The archive file types and the icon they and the program show.
    const std::string packages = env.mime_folder() + "/packages";
    create_folder_levels(packages, levels);
    if (!write_whole(packages + "/" + mime_xml_name, mime_xml(), 0644, reason)) {
        reason = packages + "/" + mime_xml_name + ": " + reason;
        return false;
    }
    const std::string icon = env.icon_file();
    create_folder_levels(fs::path(icon).parent_path().string(), levels);
    // The icon is read from the installed copy, so the distribution must already be copied.
    const auto icon_data = read_file(request.install_path + "/" + icon_file_name);
    if (!icon_data || !write_whole(icon, *icon_data, 0644, reason)) {
        reason = icon + ": " + (icon_data ? reason : std::string("no icon"));
        return false;
    }
    // Runs only when every file was written. The first failure returns with reason naming the
    // file.
    refresh_desktop_databases(env);
    return true;
}

void refresh_desktop_databases(const environment &env)
{
    // Each tool runs only when its folder exists.
    if (is_directory(env.mime_folder() + "/packages"))
        run_tool({"update-mime-database", env.mime_folder()});
    if (is_directory(env.applications))
        run_tool({"update-desktop-database", env.applications});
}

bool registered_here(const std::string &install_path)
{
    t5::registry::key k;
    if (!k.open(t5::registry::hive::local_machine, app_paths_key, false))
        return false;
    const auto path = k.read_string("Path");
    // Trailing slashes are ignored on both sides.
    return path && without_trailing_slash(*path) == without_trailing_slash(install_path);
}

bool register_installation(const environment &env, const registration &r)
{
    using t5::registry::hive;
    auto &loc = t5::lang::install_localization();
    const std::string path = without_trailing_slash(r.install_path);
    const std::string program = path + "/" + program_file;
    bool ok = true;
    auto write = [&ok](hive h, const std::string &key_path, std::string_view name, const std::string &value) {
        t5::registry::key k;
        // write is called before ok is tested, so every later write is still attempted after one
        // fails. ok keeps the first failure.
        ok = k.open(h, key_path, true) && k.write_string(name, value) && ok;
    };

    // The archive file type.
    write(hive::classes_root, ".st5", "", file_type_name);
    write(hive::classes_root, std::string(file_type_name) + "\\DefaultIcon", "", path + "/" + icon_file_name);
    write(hive::classes_root, std::string(file_type_name) + "\\Shell\\Open\\Command", "", program + " /f:%1");
    write(hive::local_machine, settings_key, "Version", version_text);

    // The same folder as before is a reinstallation: its created levels stay.
    const bool reinstall = registered_here(path);
    // reinstall must be read before this rewrite of Path. Afterwards it would always be true.
    write(hive::local_machine, app_paths_key, "", program);
    write(hive::local_machine, app_paths_key, "Path", path);

    write(hive::local_machine, uninstall_key, "DisplayName", loc.text(300, r.language));
    write(hive::local_machine, uninstall_key, "UninstallString", path + "/" + uninstaller_file);
    write(hive::local_machine, uninstall_key, "InstallLocation", path);
    // Where the desktop entries, file types and icon went, for the uninstaller.
    write(hive::local_machine, uninstall_key, "DataFolder", env.data_home);
    write(hive::local_machine, uninstall_key, "DesktopFolder", env.desktop);

    std::string documents = env.documents;
    {
        t5::registry::key shell;
        if (shell.open(hive::current_user, shell_folders_key, false))
            documents = shell.read_string("Personal").value_or(documents);
    }

    t5::registry::key k;
    if (!k.open(hive::local_machine, settings_key, true))
        return false;
    // A reinstallation keeps an archive folder that is still there.
    const auto old_arcdir = k.read_string("arcdir");
    std::string arcdir;
    // A reinstall keeps its old archive folder if it still exists. Otherwise Archives is made in
    // the install folder, and if even that fails, the documents folder is used.
    if (reinstall && old_arcdir && !old_arcdir->empty() && is_directory(*old_arcdir)) {
        arcdir = *old_arcdir;
    } else {
        const std::string archives = path + "/Archives";
        arcdir = (::mkdir(archives.c_str(), 0755) == 0 || is_directory(archives)) ? archives : documents;
    }
    ok = k.write_string("arcdir", arcdir) && ok;
    if (!reinstall)
        ok = k.write_integer("dirdeep", r.created_levels) && ok;
    ok = k.write_string("desktop_s", r.shortcut_name) && ok;
    return ok;
}

std::vector<std::string> remove_installation(const environment &env, const removal &r)
{
    using t5::registry::hive;
    std::vector<std::string> left;
    const std::string path = without_trailing_slash(r.install_path);

    // Desktop entries that start this installation's program.
    const std::string group = env.group_folder();
    // Entries are removed only when their Exec line starts this installation, so entries of
    // another copy stay.
    if (!group.empty() && starts_program_of(group + "/lorvex.desktop", path))
        remove_file(group + "/lorvex.desktop", left);
    if (!group.empty() && has_exec_line(group + "/" + uninstaller_entry_name, uninstaller_exec(path)))
        remove_file(group + "/" + uninstaller_entry_name, left);
    // rmdir succeeds only when the group folder is empty.
    if (!group.empty())
        ::rmdir(group.c_str());
    std::error_code ec;
    if (!env.desktop.empty() && is_directory(env.desktop)) {
        // Every .desktop file on the desktop is checked, because the shortcut's name may have been
        // changed from the default.
        for (const auto &entry : fs::directory_iterator(env.desktop, ec)) {
            const std::string f = entry.path().string();
            if (entry.path().extension() == ".desktop" && starts_program_of(f, path))
                remove_file(f, left);
        }
    }

    std::string arcdir = path + "/Archives";
    if (r.registration) {
        t5::registry::key k;
        if (k.open(hive::local_machine, settings_key, false))
            arcdir = k.read_string("arcdir").value_or(arcdir);
        // File types and icon.
        const std::string xml = env.mime_folder() + "/packages/" + mime_xml_name;
        remove_file(xml, left);
        // The mime folder itself is kept here. remove_empty_caches decides about it after the
        // tools have run.
        remove_empty_up_to(env.mime_folder() + "/packages", env.mime_folder());
        remove_file(env.icon_file(), left);
        remove_empty_up_to(fs::path(env.icon_file()).parent_path().string(), env.data_home);
        // Registry entries.
        t5::registry::key type;
        // .st5 is deleted only while it still names this file type, so another program's
        // association stays.
        if (type.open(hive::classes_root, ".st5", false) && type.read_string("") == std::string(file_type_name))
            delete_key_and_empty_parents(hive::classes_root, ".st5");
        delete_key_and_empty_parents(hive::classes_root, file_type_name);
        delete_key_and_empty_parents(hive::local_machine, app_paths_key);
        delete_key_and_empty_parents(hive::local_machine, uninstall_key);
        delete_key_and_empty_parents(hive::local_machine, settings_key);
        // Keys that survive deletion are reported in left.
        for (const std::string &k_path : {std::string(app_paths_key), std::string(uninstall_key),
                                          std::string(settings_key)})
            if (t5::registry::key_exists(hive::local_machine, k_path))
                left.push_back("registry: " + k_path);
        // The settings store's folder goes when nothing else is kept in it.
        fs::remove(t5::registry::root(), ec);
    }
    // The tools rebuild their caches without these entries first. Then folders left holding only
    // those caches can go.
    refresh_desktop_databases(env);
    remove_empty_caches(env);

    // The installed files, the files the program keeps beside itself and its
    // text view file in the archive folder; archives stay.
    for (const char *name : dist_files)
        remove_file(path + "/" + name, left);
    for (const char *name : side_files)
        remove_file(path + "/" + name, left);
    // The text view file is removed from the recorded archive folder and from the default one,
    // which may be the same folder.
    for (const std::string &folder : {arcdir, path + "/Archives"}) {
        remove_file(folder + "/" + scratch_text_file, left);
    }
    ::rmdir((path + "/Archives").c_str());
    // Folders that still hold archives stay, with their parents.
    int levels = r.levels;
    // A copy, because r is const. Only empty folders among the recorded levels go.
    remove_created_folders(path, levels);
    return left;
}

std::string uninstaller_exec(const std::string &install_path)
{
    // Unlike desktop_exec, this trims trailing slashes itself.
    return desktop_string(exec_argument(without_trailing_slash(install_path) + "/" + uninstaller_file));
}

uint8_t uninstaller_language(const std::string &folder)
{
    std::string config = env_value("XDG_CONFIG_HOME");
    if (config.empty() || config.front() != '/')
        config = env_value("HOME") + "/.config";
    for (const std::string &file : {folder + "/lang.ini", config + "/tovra/lang.ini"}) {
        t5::lang::tlstring f(file);
        // A langid of -1 means no language is set there, so the next file is tried.
        if (f.load() && f.int_value("langid") != -1)
            return t5::lang::language_from_langid(f.int_value("langid"));
    }
    // The first non-empty variable decides. For example, LC_ALL=C gives English even when LANG
    // starts with ru.
    for (const char *v : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string l = env_value(v);
        if (!l.empty())
            return l.rfind("ru", 0) == 0 ? t5::lang::russian : t5::lang::english;
    }
    return t5::lang::english;
}

uninstall_result uninstall(const std::string &folder)
{
    removal r;
    r.install_path = without_trailing_slash(folder);
    // Registry data and recorded levels are used only when the registered path is this folder.
    // Otherwise levels stays 0 and no folder above the contents is removed.
    r.registration = registered_here(r.install_path);
    environment env = current_environment();
    if (r.registration) {
        t5::registry::key k;
        if (k.open(t5::registry::hive::local_machine, settings_key, false))
            r.levels = static_cast<int>(k.read_integer("dirdeep").value_or(0));
        env = registered_environment(env);
    }
    uninstall_result result;
    result.left = remove_installation(env, r);
    // Tells the caller whether the install folder survived, for example because archives remain.
    result.folder_stays = is_directory(r.install_path);
    return result;
}

std::string message_text(const std::string &pool_text, const std::string &arg)
{
    std::string out;
    for (std::size_t i = 0; i < pool_text.size(); ++i) {
        // A CR directly before LF is dropped, so CRLF becomes LF. A lone CR is kept.
        if (pool_text[i] == '\r' && i + 1 < pool_text.size() && pool_text[i + 1] == '\n')
            continue;
        // Every "%s" becomes arg. For example, "File %s\r\nmissing" with "a" gives "File
        // a\nmissing".
        if (pool_text.compare(i, 2, "%s") == 0) {
            out += arg;
            ++i;
            continue;
        }
        out += pool_text[i];
    }
    return out;
}

}  // namespace t5::setup
