// The history in the archive model.
#include "to_model.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "decode.h"

namespace t5::history {

namespace {

// What the model asks of "the library" while it locates its fields: the
// record count of an archive and the serial number.
struct model_source {
    std::array<int32_t, 3> counts {};
    int32_t serial = -1;
};
model_source g_source;

bool used_records(uint8_t, int32_t *count, uint8_t arcnum)
{
    if (arcnum < 1 || arcnum > 3)
        return false;
    *count = g_source.counts[arcnum - 1u];
    return true;
}

bool serial_number(uint8_t, int32_t *serial, bool *ok)
{
    *serial = g_source.serial;
    *ok = g_source.serial >= 0;
    return true;
}

}  // namespace

model_load load_into_model(store &h, int64_t serial, const std::string &family, int64_t from, int64_t to,
                           t5::archive::archive_model &model)
{
    model_load out;
    const std::vector<segment_info> segs = h.segments(serial, family);
    g_source = {};
    g_source.serial = serial >= 0 && serial <= INT32_MAX ? static_cast<int32_t>(serial) : -1;
    uint8_t medium = 0;
    for (int n = 1; n <= 3; ++n) {
        const segment_info *newest = nullptr;
        std::map<int64_t, const segment_info *> by_id;
        for (const segment_info &s : segs)
            if (s.archive == n) {
                by_id[s.id] = &s;
                if (!newest || s.last_time > newest->last_time)
                    newest = &s;
            }
        t5_arcdescr d {};
        if (newest) {
            const archive_config &c = newest->config;
            d.period = c.period;
            d.reccount = c.reccount;
            d.reclen = c.reclen;
            d.writeindex = c.writeindex;
            d.datsel1 = c.datsel[0];
            d.datsel2 = c.datsel[1];
            d.datsel3 = c.datsel[2];
            d.datsel4 = c.datsel[3];
            d.startaddr = c.startaddr;
            medium = std::max(medium, newest->medium);
        }
        model.set_descriptor(n, d);
        if (!newest) {
            model.store().set_fetched(n, 0);
            continue;
        }
        std::vector<stored_record> recs = h.records(serial, family, n, from, to);
        std::vector<const stored_record *> kept;
        for (const stored_record &r : recs) {
            const auto it = by_id.find(r.segment);
            if (it != by_id.end() && it->second->config.same_records(newest->config))
                kept.push_back(&r);
            else
                ++out.other_configuration[static_cast<size_t>(n - 1)];
        }
        const size_t room = static_cast<size_t>(t5::archive::slot_count);
        size_t first = 0;
        if (kept.size() > room) {
            first = kept.size() - room;
            out.cut[static_cast<size_t>(n - 1)] = static_cast<int64_t>(first);
        }
        int32_t k = 0;
        for (size_t i = first; i < kept.size(); ++i, ++k) {
            uint8_t *slot = model.store().slot(n, k);
            std::memset(slot, 0, static_cast<size_t>(t5::archive::slot_size));
            std::memcpy(slot, kept[i]->raw.data(),
                        std::min(kept[i]->raw.size(), static_cast<size_t>(t5::archive::slot_size)));
        }
        model.store().set_fetched(n, k);
        g_source.counts[static_cast<size_t>(n - 1)] = k;
        out.records[static_cast<size_t>(n - 1)] = k;
    }
    t5::archive::library_calls calls;
    calls.getusedrecs = &used_records;
    calls.getarc_serial = &serial_number;
    model.attach(calls, 0);
    model.set_medium(medium);
    model.set_data_error(false);
    model.refresh_archive_list(false);
    return out;
}

}  // namespace t5::history
