// Key=value text files and the language file.
#include "lang/lstring.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <optional>

#include "fileio/fileio.h"
#include "text/ascii.h"
#include "text/lines.h"

namespace t5::lang {
namespace {

constexpr auto same_key = ascii_iequal;

// Only spaces and tabs are stripped, so " 12\t" gives "12"; line ends are already gone once the
// file is split into lines.
std::string_view trim_blanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The language file is small and may lie in a folder the user cannot add
// files to; there it is written in place.
bool write_whole(const std::string &file_name, std::string_view content)
{
    // replace_file's result is true exactly when a step failed, so the negation reports success.
    return !replace_file(file_name, content, {.in_place_fallback = true});
}

}  // namespace

bool tlstring::load()
{
    std::optional<std::vector<std::string>> lines = read_lines(file_name_);
    lines_ = lines ? std::move(*lines) : std::vector<std::string>();
    return lines.has_value();
}

bool tlstring::value(std::string_view key, std::string &out) const
{
    out.clear();
    for (const std::string &line : lines_) {
        std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // The key is everything before the first '=', untrimmed, so "langid =1" has the key
        // "langid " and does not match.
        if (same_key(std::string_view(line).substr(0, eq), key)) {
            out = line.substr(eq + 1);
            // The first matching line decides: an empty value there gives false without looking at
            // later lines.
            return !out.empty();
        }
    }
    return false;
}

int32_t tlstring::int_value(std::string_view key) const
{
    std::string text;
    if (!value(key, text))
        return -1;
    std::string_view digits = trim_blanks(text);
    // std::from_chars accepts no leading '+', so the sign is dropped only when a digit follows:
    // "+7" reads 7, while a lone "+" still fails.
    if (digits.size() > 1 && digits[0] == '+' && digits[1] >= '0' && digits[1] <= '9')
        digits.remove_prefix(1);
    int32_t result = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
    // Trailing text ("12x") and values beyond 32 bits ("3000000000") both give -1.
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return -1;
    return result;
}

bool tlangstring::load()
{
    struct stat st {};
    // lstat does not follow links, so a dangling link counts as present and is not replaced. Other
    // lstat errors skip creation, and a failed write shows only through the read that follows.
    if (::lstat(file_name_.c_str(), &st) != 0 && errno == ENOENT)
        write_whole(file_name_, "langid=0\n");
    return tlstring::load();
}

bool tlangstring::save_language(uint8_t index)
{
    return write_whole(file_name_, "langid=" + std::to_string(index) + "\n");
}

uint8_t tlangstring::language() const
{
    // An absent key reads -1, whose low byte 0xFF selects English; 256 has low byte 0 and selects
    // Russian.
    return language_from_langid(int_value("langid"));
}

}  // namespace t5::lang
