/*
 * Stores the operator's commutator device list in a tlstring key file, and fills a list from the
 * last scan. Entry n uses two keys; n=2, for example, gives prib_2_name and prib_2_path. Save and
 * load each clear and reload the file before working on it. copy_scan_results reads
 * the_scan_table() instead of the file.
 */
#include "commut/device_list.h"

#include <string>

#include "commut/commut_link.h"
#include "sconst/shortstring.h"

namespace t5 {
namespace {

constexpr std::string_view key_prefix = "prib_";
constexpr std::string_view name_suffix = "_name";
constexpr std::string_view path_suffix = "_path";

std::string key(int64_t n, std::string_view suffix) { return std::string(key_prefix) + std::to_string(n) + std::string(suffix); }

void set_empty(tprib_rec &r)
{
    r.name.len = 0;
    r.path.len = 0;
}

}  // namespace

bool save_device_list(tlstring &file, const tprib_rec *list, int32_t last)
{
    file.clear();
    file.load();
    if (list && last >= 0) {
        // Every line of these keys goes, not just the first: a stale
        // duplicate left above the new line would win the next load.
        file.remove_numbered(key_prefix, name_suffix, last);
        file.remove_numbered(key_prefix, path_suffix, last);
        // Writing stops at the first entry with an empty path. With paths in entries 0, 1 and 3,
        // only 0 and 1 are written, and entry 3's keys stay removed.
        for (int64_t n = 0; n <= last; ++n) {
            const tprib_rec &r = list[n];
            if (r.path.len == 0)
                break;
            const std::string path = from_shortstring(&r.path);
            file.add(key(n, name_suffix), r.name.len ? from_shortstring(&r.name) : path);
            file.add(key(n, path_suffix), path);
        }
    }
    return file.save();
}

void load_device_list(tlstring &file, tprib_rec *list, int32_t last)
{
    file.clear();
    file.load();
    if (!list)
        return;
    // Only the first value of each key counts, and get treats a missing key and an empty value
    // alike as absent.
    const auto values = file.first_values();
    auto get = [&](int64_t n, std::string_view suffix, std::string &out) {
        const auto it = values.find(key(n, suffix));
        out = it == values.end() ? std::string() : it->second;
        return !out.empty();
    };
    std::string name, path;
    for (int64_t n = 0; n <= last; ++n) {
        tprib_rec &r = list[n];
        if (!get(n, name_suffix, name) || !get(n, path_suffix, path)) {
            set_empty(r);
            continue;
        }
        to_shortstring(&r.name, name);
        to_shortstring(&r.path, path);
    }
}

void copy_scan_results(tprib_rec *list, int32_t last)
{
    if (!list)
        return;
    // Only entries up to 200 get scan results, so list[201..last] stay empty.
    for (int64_t i = 0; i <= last; ++i)
        set_empty(list[i]);
    const scan_table &table = the_scan_table();
    for (int64_t i = 0; i <= last && i <= scan_limit; ++i) {
        const std::string p = table.entry(i);
        to_shortstring(&list[i].name, p);
        to_shortstring(&list[i].path, p);
    }
}

}  // namespace t5
