/*
 * Keeps the RS-485 device list in the list file as one name line per entry, keyed
 * prib485t5_<n>_name, and takes each entry's network address from the leading digits of its name.
 * Saving and loading both reload the file first. Saving drops the keys of 0..last and adds back
 * only the entries with an address; loading rebuilds every address from the stored name.
 */
#include "t5net485/net485_list.h"

#include <string>

#include "sconst/shortstring.h"

namespace t5 {
namespace {

constexpr std::string_view key_prefix = "prib485t5_";
constexpr std::string_view name_suffix = "_name";

std::string key(int64_t n) { return std::string(key_prefix) + std::to_string(n) + std::string(name_suffix); }

bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Traced: "12x" gives 12, "5:" gives 5, and "5a" or "" give -1.
int32_t address_from_name(std::string_view name)
{
    if (name.size() < 2 || !digit(name[0]))
        return -1;
    if (digit(name[1]))
        return (name[0] - '0') * 10 + (name[1] - '0');
    if (name[1] == ':')
        return name[0] - '0';
    return -1;
}

bool save_net485_list(tlstring &file, const tprib485_rec *list, int32_t last)
{
    file.clear();
    file.load();
    if (list && last >= 0) {
        file.remove_numbered(key_prefix, name_suffix, last);
        for (int64_t n = 0; n <= last; ++n)
            if (list[n].address >= 0)
                file.add(key(n), from_shortstring(&list[n].name));
    }
    return file.save();
}

void load_net485_list(tlstring &file, tprib485_rec *list, int32_t last)
{
    file.clear();
    file.load();
    if (!list)
        return;
    const auto values = file.first_values();
    for (int64_t n = 0; n <= last; ++n) {
        tprib485_rec &r = list[n];
        const auto it = values.find(key(n));
        // A missing or empty name gives an empty slot, with length 0 and address -1, which is the
        // mark that save skips.
        if (it == values.end() || it->second.empty()) {
            r.name.len = 0;
            r.address = -1;
            continue;
        }
        to_shortstring(&r.name, it->second);
        r.address = address_from_name(from_shortstring(&r.name));
    }
}

}  // namespace t5
