// The operator's device list: 101 meters, each a name and a device path, as
// the library loads them from and saves them to its list file. The entries
// in use come first; an entry with an empty path ends the list. Texts are
// UTF-8 as the library hands them over, each at most 255 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tovracom.h"

namespace t5::routing {

inline constexpr std::size_t list_size = 101;
inline constexpr int32_t list_last = static_cast<int32_t>(list_size) - 1;
inline constexpr std::size_t short_max = 255;

using device_array = std::array<tprib_rec, list_size>;

std::string text_of(const t5_shortstring &s);
// The text cut to 255 bytes without splitting a character.
t5_shortstring short_of(std::string_view text);

// One line of the scan dialog: the path found and, when the device list
// knows that path, the operator's name for it.
struct scan_find {
    std::string path;
    std::string name;  // empty when the path is new
    bool known = false;
    // "name (path)" for a known path, the path alone otherwise.
    std::string line() const;
};

class device_list {
public:
    device_list() { clear(); }

    // The whole array, as t5commut_loadlist and t5commut_savelist take it.
    device_array &entries() { return entries_; }
    const device_array &entries() const { return entries_; }

    void clear();
    std::string name(std::size_t i) const { return text_of(entries_.at(i).name); }
    std::string path(std::size_t i) const { return text_of(entries_.at(i).path); }
    void set_name(std::size_t i, std::string_view name) { entries_.at(i).name = short_of(name); }
    void set_path(std::size_t i, std::string_view path) { entries_.at(i).path = short_of(path); }

    // The number of entries in use: those before the first empty path.
    std::size_t used() const;
    // The names the list view shows: from the first entry, stopping at the
    // first empty name.
    std::vector<std::string> view_names() const;
    // The first of all 101 entries whose path is exactly path; -1 if none.
    int find_path(std::string_view path) const;

    // The scan's finds (the buffer t5commut_scanres filled, up to its first
    // empty path). A path the list knows takes the operator's name into the
    // buffer; a new one keeps its path as its name.
    std::vector<scan_find> annotate(device_array &scan) const;

    // New list: the scan's entries replace the whole list.
    void take(const device_array &scan);
    // Merge: the entries in use, in their order, then each scan entry whose
    // path the list does not hold yet, in scan order. A full list keeps its
    // first 100 entries; each further new path replaces the last one.
    void merge(const device_array &scan);

private:
    device_array entries_;
};

// The keys the path field takes: the channel digits 0 to 7, the separator
// backslash and backspace. Everything else (Enter too) is discarded.
bool path_key_accepted(char32_t key);

}  // namespace t5::routing
