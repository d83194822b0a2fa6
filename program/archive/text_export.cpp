#include "text_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "text/cp1251.h"

namespace t5::archive {

namespace {

std::atomic<unsigned> temp_counter {0};

std::string failure(const char *what, const std::string &path, int err)
{
    return std::string(what) + " \"" + path + "\": " + std::strerror(err);
}

bool write_all(int fd, const std::string &bytes, int &err)
{
    const char *p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string text_file_name(std::string_view chosen)
{
    const size_t slash = chosen.find_last_of("/\\");
    const std::string_view own = slash == std::string_view::npos ? chosen : chosen.substr(slash + 1);
    std::string name(chosen);
    if (own.find('.') == std::string_view::npos)
        name += ".txt";
    return name;
}

text_save_result save_text_file(const std::vector<std::string> &lines, const std::string &path)
{
    text_save_result result;
    std::string temp;
    int fd = -1;
    try {
        std::string target = path;
        struct stat st {};
        const bool exists = ::stat(target.c_str(), &st) == 0;
        if (exists && !S_ISREG(st.st_mode)) {
            result.message = "Cannot write file \"" + path + "\": it is not a regular file";
            return result;
        }
        // Through a link, the file it names is replaced and the link kept.
        struct stat lst {};
        if (::lstat(target.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
            if (char *real = ::realpath(target.c_str(), nullptr)) {
                target = real;
                std::free(real);
            }
        }
        const size_t slash = target.find_last_of('/');
        const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
        const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

        std::string bytes;
        size_t total = 0;
        for (const std::string &line : lines)
            total += line.size() + 2;
        bytes.reserve(total);
        std::string converted;
        for (const std::string &line : lines) {
            t5::utf8_to_cp1251(line, converted);
            bytes += converted;
            bytes += "\r\n";
        }

        int err = 0;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temp = dir + "/." + base + "." + std::to_string(::getpid()) + "." + std::to_string(temp_counter++) + ".tmp";
            fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd < 0) {
            err = errno;
            temp.clear();
            result.message = failure("Cannot create file", path, err);
            return result;
        }
        if (exists)
            (void)::fchmod(fd, st.st_mode & 07777);
        if (!write_all(fd, bytes, err)) {
            result.message = failure("Cannot write file", path, err);
        } else {
            const int closing = fd;
            fd = -1;
            if (::close(closing) != 0)
                result.message = failure("Cannot write file", path, errno);
            else if (::rename(temp.c_str(), target.c_str()) != 0)
                result.message = failure("Cannot replace file", path, errno);
            else {
                temp.clear();
                result.ok = true;
            }
        }
    } catch (const std::exception &e) {
        result.message = e.what();
    }
    if (fd >= 0)
        ::close(fd);
    if (!temp.empty())
        ::unlink(temp.c_str());
    return result;
}

}  // namespace t5::archive
