/*
 * Keeps the fixed 101-entry array of tprib_rec with length-counted name and path texts. An empty
 * path ends the list for used, annotate, take and merge; view_names stops at the first empty name,
 * and find_path searches every entry. Scan results are matched to entries by exact byte equality
 * of paths. That match is used to label the scan (annotate), to replace the list (take) or to
 * append new paths (merge).
 */
#include "device_list.h"

#include <algorithm>
#include <cstring>

#include "text/cp1251.h"

namespace t5::routing {
namespace {

bool empty_path(const tprib_rec &r) { return r.path.len == 0; }

void set_empty(tprib_rec &r)
{
    // Only the lengths are cleared; the text bytes remain, and every reader goes by len.
    r.name.len = 0;
    r.path.len = 0;
}

bool same_path(const tprib_rec &r, const tprib_rec &other)
{
    // The lengths are compared first, so memcmp covers only bytes both texts hold.
    return r.path.len == other.path.len && std::memcmp(r.path.text, other.path.text, r.path.len) == 0;
}

}  // namespace

std::string text_of(const t5_shortstring &s) { return std::string(s.text, s.len); }

t5_shortstring short_of(std::string_view text)
{
    // Zero-initialised so the bytes past len are zero; the 255-byte cut fits the uint8_t length.
    t5_shortstring s {};
    const std::string_view cut = t5::utf8_cut(text, short_max);
    s.len = static_cast<uint8_t>(cut.size());
    std::memcpy(s.text, cut.data(), cut.size());
    return s;
}

std::string scan_find::line() const { return known ? name + " (" + path + ")" : path; }

void device_list::clear()
{
    for (tprib_rec &r : entries_)
        set_empty(r);
}

std::size_t device_list::used() const
{
    // Entries behind the first empty path are not counted, even when they hold data.
    const auto end = std::find_if(entries_.begin(), entries_.end(), empty_path);
    return static_cast<std::size_t>(end - entries_.begin());
}

std::vector<std::string> device_list::view_names() const
{
    std::vector<std::string> names;
    for (const tprib_rec &r : entries_) {
        if (r.name.len == 0)
            break;
        names.push_back(text_of(r.name));
    }
    return names;
}

int device_list::find_path(std::string_view path) const
{
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (text_of(entries_[i].path) == path)
            return static_cast<int>(i);
    return -1;
}

std::vector<scan_find> device_list::annotate(device_array &scan) const
{
    std::vector<scan_find> finds;
    // scan is written to: a known path's operator name replaces the scan entry's name, while a new
    // path keeps its scan name.
    for (tprib_rec &s : scan) {
        if (empty_path(s))
            break;
        scan_find f;
        f.path = text_of(s.path);
        // Searches all 101 entries, those behind a gap too, unlike merge, which looks only at the
        // entries in use.
        const auto known = std::find_if(entries_.begin(), entries_.end(),
                                        [&](const tprib_rec &r) { return same_path(r, s); });
        if (known != entries_.end()) {
            s.name = known->name;
            f.known = true;
            f.name = text_of(s.name);
        }
        finds.push_back(std::move(f));
    }
    return finds;
}

void device_list::take(const device_array &scan)
{
    // Clearing first leaves every entry past the scan's first empty path empty.
    clear();
    for (std::size_t i = 0; i < scan.size() && !empty_path(scan[i]); ++i)
        entries_[i] = scan[i];
}

void device_list::merge(const device_array &scan)
{
    // merged starts empty, so entries behind a gap in the old list are dropped.
    device_array merged;
    for (tprib_rec &r : merged)
        set_empty(r);
    std::size_t n = used();
    std::copy_n(entries_.begin(), n, merged.begin());
    // A new path is one the entries in use do not hold. An entry behind a
    // gap in the list file is not shown and is not kept, so its path counts
    // as new: the meter found there stays in the list.
    for (const tprib_rec &s : scan) {
        if (empty_path(s))
            break;
        const auto end = merged.begin() + static_cast<std::ptrdiff_t>(n);
        if (std::any_of(merged.begin(), end, [&](const tprib_rec &r) { return same_path(r, s); }))
            continue;
        // Once full, each further new path overwrites the last entry. Example: with 101 in use and
        // new paths A and B, the last entry ends as B.
        if (n < merged.size())
            merged[n++] = s;
        else
            merged.back() = s;
    }
    entries_ = merged;
}

// Compares code points; U'\b' is backspace.
bool path_key_accepted(char32_t key) { return (key >= U'0' && key <= U'7') || key == U'\\' || key == U'\b'; }

}  // namespace t5::routing
