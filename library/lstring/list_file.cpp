/*
 * Holds the path of the list file in one static string behind a mutex, filled once at load by a
 * static object's constructor and later replaced by choose_list_file or set_list_file_path.
 * Choosing reads the environment, tries each candidate with make_file, which makes the missing
 * folders and an empty file without ever truncating an existing one, and ends at the current
 * folder when nothing else works.
 */
#include "lstring/list_file.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace t5 {
namespace {

namespace fs = std::filesystem;

// A function-local static, so the mutex and the path exist before g_chosen_at_load's constructor
// uses them, whatever order namespace-scope statics start in.
std::mutex &path_mutex()
{
    static std::mutex m;
    return m;
}

std::string &current_path_store()
{
    static std::string path;
    return path;
}

std::string env(const char *name)
{
    const char *v = std::getenv(name);
    return v ? v : "";
}

// True when the file exists or could be made empty (its folder too).
bool make_file(const fs::path &file)
{
    std::error_code ec;
    if (fs::exists(file, ec))
        return true;
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), ec);
    // O_EXCL never truncates an existing file; when open fails, a file made meanwhile by someone
    // else still counts as success.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return fs::exists(file, ec);
    ::close(fd);
    return true;
}

std::string choose()
{
    const std::string named = env("TOVRACOM_INI");
    // A set TOVRACOM_INI that cannot be made skips the configuration folder and goes straight to
    // the current-folder fallback.
    if (!named.empty() && make_file(named))
        return named;
    if (named.empty()) {
        fs::path folder;
        const std::string xdg = env("XDG_CONFIG_HOME");
        const std::string home = env("HOME");
        if (!xdg.empty() && fs::path(xdg).is_absolute())
            folder = fs::path(xdg) / "tovra";
        else if (!home.empty())
            folder = fs::path(home) / ".config" / "tovra";
        if (!folder.empty() && make_file(folder / "tovracom.ini"))
            return (folder / "tovracom.ini").string();
    }
    std::error_code ec;
    fs::path here = fs::current_path(ec);
    // When the current folder cannot be read, the plain relative name is kept.
    const fs::path fallback = ec ? fs::path("tovracom.ini") : here / "tovracom.ini";
    make_file(fallback);
    return fallback.string();
}

// The list file is chosen and made when the library loads.
struct chosen_at_load {
    chosen_at_load() { choose_list_file(); }
} g_chosen_at_load;

}  // namespace

std::string list_file_path()
{
    std::lock_guard lock(path_mutex());
    return current_path_store();
}

void choose_list_file()
{
    // The file system work runs before the lock is taken, so readers of the path never wait on it.
    std::string path = choose();
    std::lock_guard lock(path_mutex());
    current_path_store() = std::move(path);
}

void set_list_file_path(std::string path)
{
    // The path is stored even when the file could not be made.
    make_file(path);
    std::lock_guard lock(path_mutex());
    current_path_store() = std::move(path);
}

}  // namespace t5
