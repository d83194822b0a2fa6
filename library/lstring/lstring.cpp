#include "lstring/lstring.h"

#include <optional>

#include "fileio/fileio.h"
#include "text/ascii.h"
#include "text/lines.h"

namespace t5 {
namespace {

constexpr auto lower = ascii_lower;
constexpr auto same_key = ascii_iequal;

// The key of a line, or false when the line has no "=".
bool key_of(const std::string &line, std::string_view &key)
{
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    key = std::string_view(line).substr(0, eq);
    return true;
}

std::string one_line(std::string_view s)
{
    std::string r(s);
    for (char &c : r)
        if (c == '\r' || c == '\n')
            c = ' ';
    return r;
}

}  // namespace

tlstring::tlstring(std::string file_name) : file_name_(std::move(file_name)) { load(); }

bool tlstring::load()
{
    // Only a plain file is read: a device such as /dev/zero would never end.
    std::optional<std::vector<std::string>> lines = read_lines(file_name_);
    lines_ = lines ? std::move(*lines) : std::vector<std::string>();
    return lines.has_value();
}

bool tlstring::save() const
{
    // Never a cut list after a failed write (disk full): the new list takes
    // the old one's place only when whole. A symbolic link stays a link; a
    // device, or a file in a folder that takes no new file, is written in
    // place; a file the user may not write is left alone.
    return !replace_file(file_name_, join_lines(lines_, "\r\n"), {.mode = 0644, .in_place_fallback = true});
}

int tlstring::find(std::string_view key) const
{
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        std::string_view k;
        if (key_of(lines_[i], k) && same_key(k, key))
            return static_cast<int>(i);
    }
    return -1;
}

void tlstring::remove(int index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < lines_.size())
        lines_.erase(lines_.begin() + index);
}

int tlstring::remove_all(std::string_view key)
{
    int n = 0;
    for (int i = find(key); i >= 0; i = find(key)) {
        remove(i);
        ++n;
    }
    return n;
}

int tlstring::remove_numbered(std::string_view prefix, std::string_view suffix, int64_t last)
{
    const std::size_t before = lines_.size();
    std::erase_if(lines_, [&](const std::string &line) {
        std::string_view k;
        if (!key_of(line, k) || k.size() <= prefix.size() + suffix.size())
            return false;
        if (!same_key(k.substr(0, prefix.size()), prefix) || !same_key(k.substr(k.size() - suffix.size()), suffix))
            return false;
        const std::string_view digits = k.substr(prefix.size(), k.size() - prefix.size() - suffix.size());
        if (digits.size() > 1 && digits.front() == '0')
            return false;
        int64_t n = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return false;
            n = n * 10 + (c - '0');
            if (n > last)
                return false;
        }
        return true;
    });
    return static_cast<int>(before - lines_.size());
}

std::unordered_map<std::string, std::string> tlstring::first_values() const
{
    std::unordered_map<std::string, std::string> values;
    for (const std::string &line : lines_) {
        std::string_view k;
        if (!key_of(line, k))
            continue;
        std::string key(k);
        for (char &c : key)
            c = lower(c);
        values.try_emplace(std::move(key), line.substr(k.size() + 1));
    }
    return values;
}

bool tlstring::value(std::string_view key, std::string &out) const
{
    out.clear();
    const int i = find(key);
    if (i < 0)
        return false;
    const std::string &line = lines_[static_cast<std::size_t>(i)];
    out = line.substr(line.find('=') + 1);
    return !out.empty();
}

void tlstring::add(std::string_view key, std::string_view value)
{
    lines_.push_back(one_line(key) + "=" + one_line(value));
}

}  // namespace t5
