// Copying a history between engines, and comparing the two afterwards.
#include <cstring>

#include "engine.h"
#include "schema.h"

namespace t5::history {

namespace {

// Folds bytes into h one at a time: each byte is XORed in, then h is multiplied by a fixed
// constant, wrapping modulo 2^64.
void mix(uint64_t &h, const void *p, size_t n)
{
    const auto *b = static_cast<const uint8_t *>(p);
    for (size_t i = 0; i < n; ++i) {
        h ^= b[i];
        h *= 1099511628211ull;
    }
}

void mix_cell(uint64_t &h, const cell &c)
{
    // The variant's alternative index is mixed in first, so cells of different kinds with the same
    // bytes, such as an empty string and an empty blob, hash differently.
    const uint8_t kind = static_cast<uint8_t>(c.index());
    mix(h, &kind, 1);
    if (const auto *i = std::get_if<int64_t>(&c))
        mix(h, i, sizeof *i);
    else if (const auto *d = std::get_if<double>(&c))
        mix(h, d, sizeof *d);
    else if (const auto *s = std::get_if<std::string>(&c))
        mix(h, s->data(), s->size());
    else if (const auto *b = std::get_if<std::vector<uint8_t>>(&c))
        mix(h, b->data(), b->size());
}

// Checksums of the records (with the downloads each run of them came
// from) and of the downloads, over every column.
std::pair<uint64_t, uint64_t> checksums(store &s)
{
    // Both sums start from the same fixed constant. record_sources and records feed one sum, so
    // the records checksum covers both tables in the order scan_table yields rows.
    uint64_t records = 14695981039346656037ull, images = 14695981039346656037ull;
    for (const char *table : {"record_sources", "records"})
        s.scan_table(table, [&](const std::vector<cell> &row) {
            for (const cell &c : row)
                mix_cell(records, c);
        });
    s.scan_table("downloads", [&](const std::vector<cell> &row) {
        for (const cell &c : row)
            mix_cell(images, c);
    });
    return {records, images};
}

}  // namespace

copy_report copy_history(store &from, store &to)
{
    // A copy only goes into a history whose counts equal a default-built counts value.
    if (to.count() != counts {})
        throw error("the history " + to.describe() + " is not empty; a copy goes into an empty history only");
    // begin_load is paired with exactly one of end_load or abort_load. Any exception while loading
    // aborts the load and is rethrown.
    to.begin_load();
    try {
        for (const table_columns &t : copy_tables) {
            std::vector<std::vector<cell>> batch;
            from.scan_table(t.name, [&](const std::vector<cell> &row) {
                batch.push_back(row);
                // Rows are loaded in batches of at most 4096, so a large table is never held in
                // memory whole. What is left is loaded after the scan.
                if (batch.size() >= 4096) {
                    to.load_rows(t.name, batch);
                    batch.clear();
                }
            });
            if (!batch.empty())
                to.load_rows(t.name, batch);
        }
        to.end_load();
    } catch (...) {
        to.abort_load();
        throw;
    }
    copy_report r;
    // Counts are compared first, and only equal counts go on to the checksum pass over both
    // histories.
    r.copied = to.count();
    const counts source = from.count();
    if (r.copied != source)
        throw error("the copy in " + to.describe() + " holds other counts than " + from.describe());
    const auto [a_rec, a_img] = checksums(from);
    const auto [b_rec, b_img] = checksums(to);
    if (a_rec != b_rec || a_img != b_img)
        throw error("the copy in " + to.describe() + " differs from " + from.describe());
    // The report carries the target's checksums, which by now equal the source's.
    r.records_checksum = b_rec;
    r.images_checksum = b_img;
    return r;
}

}  // namespace t5::history
