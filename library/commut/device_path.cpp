/*
 * Turns a device path into its channel numbers, one element between separators at a time, and
 * builds child paths one digit longer.
 */
#include "commut/device_path.h"

#include <charconv>

#include "sconst/sconst.h"

namespace t5 {
namespace {

bool separator(char c) { return c == '\\' || c == '/'; }

bool digit(char c) { return c >= '0' && c <= '9'; }

// A signed decimal number ("+" or "-" allowed in front), no blanks, that fits
// 32 bits.
bool decimal(std::string_view s, int32_t &value)
{
    // from_chars takes no leading '+', so it is stripped here and a digit must follow it. "+" and
    // "+-3" fail, while a leading '-' is left to from_chars.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (s.empty() || !digit(s.front()))
            return false;
    }
    if (s.empty())
        return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole element must be used, so "3a" fails, as does a number too large for 32 bits.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

path_parse refuse(uint32_t id, std::string detail = {})
{
    path_parse p;
    p.message_id = id;
    p.detail = std::move(detail);
    return p;
}

}  // namespace

path_parse parse_device_path(std::string_view path)
{
    path_parse result;
    std::size_t pos = 0;
    while (pos < path.size()) {
        std::size_t end = pos;
        while (end < path.size() && !separator(path[end]))
            ++end;
        const std::string_view element = path.substr(pos, end - pos);
        int32_t value = 0;
        if (!decimal(element, value))
            return refuse(msg_bad_path);
        if (value < 0 || value >= commutator_channels)
            return refuse(msg_bad_channel, std::string(element));
        result.hops.push_back(static_cast<uint8_t>(value));
        // This is checked after the push, so the 92nd channel refuses the path.
        if (result.hops.size() > static_cast<std::size_t>(max_hops))
            return refuse(msg_path_too_long);
        pos = end + 1;  // past the separator, or past the end
    }
    result.ok = true;
    return result;
}

std::string child_path(std::string_view path, int channel)
{
    std::string child(path);
    if (!child.empty())
        child += '\\';
    child += static_cast<char>('0' + channel);
    return child;
}

}  // namespace t5
