/*
 * Appends text lines to a file opened by path and kept open until destruction. Until open
 * succeeds, or after it fails, each line call does nothing. The byte overload writes the name, a
 * space and two lowercase hex digits.
 */
#include "event_log.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace tsim {

std::string hex_byte(uint8_t b)
{
    static const char digits[] = "0123456789abcdef";
    // High nibble first, so 0x5A gives "5a".
    return {digits[b >> 4], digits[b & 15]};
}

event_log::~event_log()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool event_log::open(const std::string &path, std::string &error)
{
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error = "cannot open log " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void event_log::line(const std::string &text)
{
    if (fd_ < 0)
        return;
    const std::string l = text + "\n";
    // one write per line: a reader never sees half of one
    [[maybe_unused]] const ssize_t n = ::write(fd_, l.data(), l.size());
}

void event_log::line(const char *what, uint8_t value) { line(std::string(what) + " " + hex_byte(value)); }

}  // namespace tsim
