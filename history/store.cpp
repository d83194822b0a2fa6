// Choosing the engine from a place, and the default place.
#include <cstdlib>
#include <cerrno>
#include <sys/stat.h>

#include "history.h"

namespace t5::history {

namespace {

bool starts_with(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

void make_parent_folders(const std::string &path)
{
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string dir = path.substr(0, at);
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return;  // opening the file then says why
    }
}

std::string default_location()
{
    if (const char *env = std::getenv("TOVRA_HISTORY"); env && *env)
        return env;
    std::string base;
    if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char *home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/share";
    else
        base = ".";
    return "sqlite:" + base + "/tovra/history.sqlite";
}

std::string without_password(const std::string &url)
{
    // postgresql://user:password@host/... : the password sits between the
    // first ':' after the scheme and the last '@' of the authority.
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return url;
    const size_t start = scheme + 3;
    const size_t end = url.find_first_of("/?", start);
    const std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t at = authority.rfind('@');
    std::string out = url;
    if (at != std::string::npos) {
        const size_t colon = authority.find(':');
        if (colon != std::string::npos && colon < at)
            out = url.substr(0, start + colon + 1) + "***" + url.substr(start + at);
    }
    // A password given as a parameter.
    const size_t p = out.find("password=");
    if (p != std::string::npos && (p == 0 || out[p - 1] == '?' || out[p - 1] == '&' || out[p - 1] == ' ')) {
        const size_t e = out.find_first_of("& ", p);
        out = out.substr(0, p + 9) + "***" + (e == std::string::npos ? std::string() : out.substr(e));
    }
    return out;
}

std::unique_ptr<store> open_store(const std::string &url)
{
    if (starts_with(url, "postgresql://") || starts_with(url, "postgres://"))
        return open_postgresql(url);
    std::string path = starts_with(url, "sqlite:") ? url.substr(7) : url;
    if (path.empty())
        throw error("no file named for the history");
    make_parent_folders(path);
    return open_sqlite(path);
}

}  // namespace t5::history
