/*
 * Splits text into lines, joins lines back with a chosen ending, and reads a regular file, whole
 * or up to a byte limit, before splitting it. read_lines opens, checks and reads the file, then
 * hands the bytes to split_lines, so every byte other than CR and LF passes through unchanged.
 */
#include "text/lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace t5 {

std::vector<std::string> split_lines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The loop stops once start reaches the end, so a final line break adds no empty line and
    // empty text gives no lines.
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        // A CR directly followed by LF counts as one ending: "a\r\n\rb" gives "a", "" and "b".
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

std::string join_lines(const std::vector<std::string> &lines, std::string_view ending)
{
    std::size_t size = 0;
    for (const std::string &line : lines)
        size += line.size() + ending.size();
    std::string text;
    text.reserve(size);
    for (const std::string &line : lines)
        text.append(line).append(ending);
    return text;
}

std::optional<std::vector<std::string>> read_lines(const std::string &path, std::size_t max_bytes)
{
    // Opened without waiting, so that a pipe without a writer is refused
    // below rather than waited for.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::string text;
    // The type is checked on the opened descriptor, so a folder, device or pipe is refused before
    // any read could block.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buf[8192];
    while (ok && text.size() < max_bytes) {
        // Each read asks for at most the remaining allowance, so text never grows past max_bytes.
        const ssize_t n = ::read(fd, buf, std::min(sizeof buf, max_bytes - text.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return split_lines(text);
}

}  // namespace t5
