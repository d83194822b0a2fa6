// Adding a download: the same steps for every engine.
#include "engine.h"

#include <algorithm>

#include <zlib.h>

namespace t5::history {

const char *placement_name(placement p)
{
    switch (p) {
    case placement::appended: return "appended";
    case placement::first: return "first";
    case placement::gap: return "gap";
    case placement::config: return "config";
    case placement::ambiguous: return "ambiguous";
    case placement::conflict: return "conflict";
    case placement::empty: return "empty";
    }
    // Reached only for a value outside the listed placements.
    return "?";
}

int64_t image_hash(const std::vector<uint8_t> &image)
{
    // The same byte-by-byte XOR-and-multiply as the copy checksums. The unsigned result is
    // returned as int64_t with the same bits, so it may be negative.
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : image) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return static_cast<int64_t>(h);
}

kept_image keep_image(const std::vector<uint8_t> &image)
{
    kept_image k;
    k.size = static_cast<int64_t>(image.size());
    k.hash = image_hash(image);
    // compressBound gives the largest size compression can need. The vector is shrunk to the real
    // length once compress2 has set it.
    uLongf len = compressBound(static_cast<uLong>(image.size()));
    k.bytes.resize(len);
    if (compress2(k.bytes.data(), &len, image.data(), static_cast<uLong>(image.size()), 6) != Z_OK)
        throw error("cannot compress the memory image");
    k.bytes.resize(len);
    return k;
}

std::vector<uint8_t> restore_image(const std::vector<uint8_t> &compressed, int64_t size)
{
    std::vector<uint8_t> out(static_cast<size_t>(size));
    uLongf len = static_cast<uLongf>(size);
    // The image must come back to exactly the kept size. A result of another size counts as
    // damage, just as a zlib error does.
    if (uncompress(out.data(), &len, compressed.data(), static_cast<uLong>(compressed.size())) != Z_OK ||
        len != static_cast<uLongf>(size))
        throw error("a kept memory image is damaged");
    return out;
}

void by_time(std::vector<stored_record> &records)
{
    // Ties in time are broken by segment and then by place in the segment, so records with equal
    // times keep a fixed order.
    const auto before = [](const stored_record &a, const stored_record &b) {
        if (a.time != b.time)
            return a.time < b.time;
        if (a.segment != b.segment)
            return a.segment < b.segment;
        return a.seq < b.seq;
    };
    // is_sorted is checked first, so input that is already in order is left as it is.
    if (!std::is_sorted(records.begin(), records.end(), before))
        std::sort(records.begin(), records.end(), before);
}

std::string segment_fault(int64_t segment, const std::string &what)
{
    // segment_fault(7, "no records") gives "segment 7: no records".
    return "segment " + std::to_string(segment) + ": " + what;
}

add_result engine_store::add(const download &d)
{
    add_result result;
    // All of add runs in one transaction. Any exception rolls back what was written for this
    // download, and the rethrow passes it on.
    begin();
    try {
        const int64_t meter = meter_id(d.serial, d.family);
        const kept_image image = keep_image(d.image);
        // Equal hashes are only candidates. Size and restored bytes are compared too, so a hash
        // collision is not taken for a duplicate.
        for (const kept_image &k : images_with_hash(meter, image.hash)) {
            if (k.size == image.size && restore_image(k.bytes, k.size) == d.image) {
                result.duplicate = true;
                // A duplicate commits with no download, descriptor or record written, and returns
                // with duplicate set.
                commit();
                return result;
            }
        }
        result.download_id = insert_download(meter, d, image);
        // One clock reference, from the meter's clock and the time of taking, serves every archive
        // of the download.
        const int64_t reference = clock_reference(d.clock, d.taken_at);
        for (const archive_in &a : d.archives) {
            insert_descriptor(result.download_id, a);
            archive_result ar;
            ar.number = a.number;
            // An archive with no record length or no records still has its descriptor stored, but
            // gets no segment. Its result carries only its number.
            if (a.config.reclen == 0 || a.records.empty()) {
                result.archives.push_back(ar);
                continue;
            }
            const record_layout layout = layout_of(d.family, a.config);
            const std::vector<record_time> times =
                absolute_times(a.records, layout.date_pos(), layout.time_pos(), a.config.period, reference);
            // The plan decides whether the records extend a held segment (appended) or open a new
            // one; every other placement goes to the branch that opens a new segment.
            const plan p = plan_archive(held(meter), a, times, layout.self_timed());
            ar.how = p.how;
            ar.gap_seconds = p.gap_seconds;
            const int64_t n = static_cast<int64_t>(a.records.size());
            // Incoming records [from, to) at places offset + i, as one run.
            const auto write = [&](int64_t segment, int64_t offset, int64_t from, int64_t to) {
                if (from >= to)
                    return;
                std::vector<record_row> rows;
                rows.reserve(static_cast<size_t>(to - from));
                for (int64_t i = from; i < to; ++i) {
                    const size_t at = static_cast<size_t>(i);
                    // Each row points into a.records instead of copying bytes. a is part of d,
                    // which outlives insert_records.
                    rows.push_back({offset + i, times[at].time, times[at].inferred, &a.records[at]});
                }
                insert_records(segment, result.download_id, rows);
                ar.added += to - from;
            };
            if (p.how == placement::appended) {
                ar.segment = p.segment;
                // Only incoming records below index before, and from index after on, are written;
                // those between count as already held. Record i goes to place offset + i. With
                // offset 5, n 8, before 0 and after 5, records 5 to 7 land at places 10 to 12.
                write(p.segment, p.offset, 0, p.before);
                write(p.segment, p.offset, p.after, n);
                if (ar.added > 0) {
                    // The segment's bounds grow by what was added.
                    const segment_info *s = nullptr;
                    // Segments are read again after the writes to get the stored bounds. If the
                    // segment the plan named is not found, the whole add is aborted.
                    const std::vector<segment_info> segs = held(meter).segments(a.number);
                    for (const segment_info &x : segs)
                        if (x.id == p.segment)
                            s = &x;
                    if (!s)
                        throw error("a segment vanished while adding");
                    int64_t first_seq = s->first_seq, last_seq = s->last_seq;
                    int64_t first_time = s->first_time, last_time = s->last_time;
                    // Records written before the held run move the first bound to place offset and
                    // to the first incoming time. Records written after it move the last bound to
                    // offset + n - 1 and to the last incoming time. In the example above, last_seq
                    // becomes 12.
                    if (p.before > 0) {
                        first_seq = p.offset;
                        first_time = times.front().time;
                    }
                    if (p.after < n) {
                        last_seq = p.offset + n - 1;
                        last_time = times.back().time;
                    }
                    set_bounds(p.segment, first_seq, last_seq, first_time, last_time);
                }
            } else {
                // Every other placement opens a new segment, whose places run from 0 to n - 1.
                ar.segment = insert_segment(meter, a.number, a.config, p.how, p.gap_seconds, result.download_id);
                write(ar.segment, 0, 0, n);
                set_bounds(ar.segment, 0, n - 1, times.front().time, times.back().time);
            }
            result.archives.push_back(ar);
        }
        commit();
    } catch (...) {
        rollback();
        throw;
    }
    // Called only after the commit of a new download. A duplicate returns earlier and never gets
    // here.
    after_add(result.added());
    return result;
}

}  // namespace t5::history
