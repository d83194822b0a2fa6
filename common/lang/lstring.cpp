// Key=value text files and the language file.
#include "lang/lstring.h"

#include <cerrno>
#include <charconv>
#include <fstream>
#include <sys/stat.h>

#include "text/ascii.h"

namespace t5::lang {
namespace {

constexpr auto same_key = ascii_iequal;

std::string_view trim_blanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool write_whole(const std::string &file_name, std::string_view content)
{
    std::ofstream out(file_name, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    return !out.fail();
}

}  // namespace

bool tlstring::load()
{
    lines_.clear();
    struct stat st {};
    if (::stat(file_name_.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::ifstream in(file_name_, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines_.push_back(std::move(line));
        line.clear();
    }
    return !in.bad();
}

bool tlstring::value(std::string_view key, std::string &out) const
{
    out.clear();
    for (const std::string &line : lines_) {
        std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        if (same_key(std::string_view(line).substr(0, eq), key)) {
            out = line.substr(eq + 1);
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
    if (digits.size() > 1 && digits[0] == '+' && digits[1] >= '0' && digits[1] <= '9')
        digits.remove_prefix(1);
    int32_t result = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return -1;
    return result;
}

bool tlangstring::load()
{
    struct stat st {};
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
    return language_from_langid(int_value("langid"));
}

}  // namespace t5::lang
