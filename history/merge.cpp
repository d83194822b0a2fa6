// Alignment by content and time.
#include "merge.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>

namespace t5::history {

namespace {

// Z-function: z[i] is the length of the longest common prefix of s and s[i..].
std::vector<int64_t> z_function(const std::vector<int64_t> &s)
{
    const int64_t n = static_cast<int64_t>(s.size());
    std::vector<int64_t> z(s.size(), 0);
    int64_t l = 0, r = 0;
    for (int64_t i = 1; i < n; ++i) {
        int64_t &zi = z[static_cast<size_t>(i)];
        if (i < r)
            zi = std::min(r - i, z[static_cast<size_t>(i - l)]);
        while (i + zi < n && s[static_cast<size_t>(zi)] == s[static_cast<size_t>(i + zi)])
            ++zi;
        if (i + zi > r) {
            l = i;
            r = i + zi;
        }
    }
    return z;
}

}  // namespace

std::vector<overlap> overlaps(const raw_records &window, int64_t first_seq, const raw_records &incoming)
{
    std::vector<overlap> out;
    const int64_t w = static_cast<int64_t>(window.size()), n = static_cast<int64_t>(incoming.size());
    if (w == 0 || n == 0)
        return out;
    // Equal records get equal numbers, so the comparison below is exact.
    // The keys look into the records, which outlive the map.
    std::unordered_map<std::string_view, int64_t> ids;
    ids.reserve(static_cast<size_t>(n + w));
    const auto id = [&ids](const std::vector<uint8_t> &r) {
        const std::string_view key(reinterpret_cast<const char *>(r.data()), r.size());
        return ids.emplace(key, static_cast<int64_t>(ids.size())).first->second;
    };
    std::vector<int64_t> a, b;  // incoming, separator, window / window, separator, incoming
    a.reserve(static_cast<size_t>(n + w + 1));
    b.reserve(static_cast<size_t>(n + w + 1));
    for (const auto &r : incoming)
        a.push_back(id(r));
    a.push_back(-1);
    for (const auto &r : window) {
        const int64_t v = id(r);
        a.push_back(v);
        b.push_back(v);
    }
    b.push_back(-1);
    for (int64_t i = 0; i < n; ++i)
        b.push_back(a[static_cast<size_t>(i)]);

    // Incoming record 0 inside the window, at window place j.
    const std::vector<int64_t> za = z_function(a);
    for (int64_t j = 0; j < w; ++j) {
        const int64_t need = std::min(n, w - j);
        if (za[static_cast<size_t>(n + 1 + j)] >= need)
            out.push_back({first_seq + j, need});
    }
    // Incoming record p (p >= 1) at the window's first place.
    const std::vector<int64_t> zb = z_function(b);
    for (int64_t p = 1; p < n; ++p) {
        const int64_t need = std::min(n - p, w);
        if (zb[static_cast<size_t>(w + 1 + p)] >= need)
            out.push_back({first_seq - p, need});
    }
    return out;
}

double expected_offset(const segment_info &s, int64_t incoming_newest_time, int64_t incoming_count)
{
    const double period = s.config.period > 0 ? s.config.period : 1;
    return static_cast<double>(s.last_seq) +
           static_cast<double>(incoming_newest_time - s.last_time) / period -
           static_cast<double>(incoming_count - 1);
}

decision choose(const std::vector<overlap> &candidates, double expected, bool self_timed, const segment_info &s,
                int64_t incoming_count)
{
    decision d;
    if (candidates.empty())
        return d;
    if (self_timed && candidates.size() == 1) {
        d.what = verdict::one;
        d.chosen = candidates.front();
        return d;
    }
    int near = 0;
    for (const overlap &c : candidates)
        if (std::fabs(static_cast<double>(c.offset) - expected) < 0.75) {
            ++near;
            d.chosen = c;
        }
    if (near == 1) {
        d.what = verdict::one;
        return d;
    }
    if (near > 1) {
        d.what = verdict::ambiguous;
        return d;
    }
    // Nothing where the times put it: do the times put it beside the
    // segment, not over it?
    const bool after = expected > static_cast<double>(s.last_seq) + 0.75;
    const bool before = expected + static_cast<double>(incoming_count - 1) < static_cast<double>(s.first_seq) - 0.75;
    d.what = after || before ? verdict::none : verdict::ambiguous;
    return d;
}

namespace {

// Loads a window of a segment and the offsets at which it agrees with the
// incoming records over the whole of what they share with the segment.
void find_in(held_history &held, const segment_info &s, int64_t from, int64_t to, const raw_records &in,
             std::vector<overlap> &found)
{
    from = std::max(from, s.first_seq);
    to = std::min(to, s.last_seq);
    if (from > to)
        return;
    const raw_records window = held.load(s.id, from, to);
    const int64_t n = static_cast<int64_t>(in.size());
    for (const overlap &c : overlaps(window, from, in)) {
        if (std::any_of(found.begin(), found.end(), [&](const overlap &f) { return f.offset == c.offset; }))
            continue;
        // What incoming and segment share may reach beyond the window.
        const int64_t lo = std::max(c.offset, s.first_seq), hi = std::min(c.offset + n - 1, s.last_seq);
        bool agrees = true;
        if (lo < from || hi > to) {
            const raw_records all = held.load(s.id, lo, hi);
            for (int64_t k = lo; agrees && k <= hi; ++k)
                agrees = all[static_cast<size_t>(k - lo)] == in[static_cast<size_t>(k - c.offset)];
        }
        if (agrees)
            found.push_back({c.offset, hi - lo + 1});
    }
}

}  // namespace

plan plan_archive(held_history &held, const archive_in &in, const std::vector<record_time> &times, bool self_timed)
{
    plan p;
    const int64_t n = static_cast<int64_t>(in.records.size());
    if (n == 0)
        return p;
    const std::vector<segment_info> segs = held.segments(in.number);

    struct found_in {
        const segment_info *segment;
        decision d;
    };
    std::vector<found_in> matches;
    bool ambiguous = false;
    for (auto it = segs.rbegin(); it != segs.rend(); ++it) {
        const segment_info &s = *it;
        if (!s.config.same_records(in.config) || s.started_as == placement::ambiguous ||
            s.started_as == placement::conflict)
            continue;
        std::vector<overlap> found;
        // The tail, where a new download usually continues...
        find_in(held, s, s.last_seq - 2 * n, s.last_seq, in.records, found);
        // ...and where the times put it (an older file).
        if (s.last_time > s.first_time) {
            const double frac = static_cast<double>(times.front().time - s.first_time) /
                                static_cast<double>(s.last_time - s.first_time);
            const int64_t at = s.first_seq + static_cast<int64_t>(std::llround(frac * static_cast<double>(s.last_seq - s.first_seq)));
            if (at < s.last_seq - 2 * n)
                find_in(held, s, at - 2 * n, at + 2 * n, in.records, found);
        }
        const decision d = choose(found, expected_offset(s, times.back().time, n), self_timed, s, n);
        if (d.what == verdict::one)
            matches.push_back({&s, d});
        else if (d.what == verdict::ambiguous)
            ambiguous = true;
    }
    if (!matches.empty()) {
        // Where two segments agree (a file that bridges them), the longer
        // overlap takes it.
        const found_in *best = &matches.front();
        for (const found_in &m : matches)
            if (m.d.chosen.length > best->d.chosen.length)
                best = &m;
        const segment_info &s = *best->segment;
        p.how = placement::appended;
        p.segment = s.id;
        p.offset = best->d.chosen.offset;
        p.before = std::clamp<int64_t>(s.first_seq - p.offset, 0, n);
        p.after = std::clamp<int64_t>(s.last_seq + 1 - p.offset, 0, n);
        return p;
    }

    p.before = 0;
    p.after = 0;
    if (ambiguous) {
        p.how = placement::ambiguous;
        return p;
    }
    // Other bytes for times already held: the meter's clock went back, or
    // another meter answered under this serial number.
    if (self_timed) {
        std::unordered_map<int64_t, const std::vector<uint8_t> *> mine;
        for (int64_t i = 0; i < n; ++i)
            if (!times[static_cast<size_t>(i)].inferred)
                mine.emplace(times[static_cast<size_t>(i)].time, &in.records[static_cast<size_t>(i)]);
        for (const auto &[t, raw] : held.timed(in.number, times.front().time, times.back().time)) {
            const auto it = mine.find(t);
            if (it != mine.end() && *it->second != raw) {
                p.how = placement::conflict;
                return p;
            }
        }
    }
    if (segs.empty()) {
        p.how = placement::first;
        return p;
    }
    // The newest segment tells whether the configuration changed.
    const segment_info *newest = &segs.front();
    for (const segment_info &s : segs)
        if (s.last_time > newest->last_time || (s.last_time == newest->last_time && s.id > newest->id))
            newest = &s;
    if (!newest->config.same_records(in.config)) {
        p.how = placement::config;
        return p;
    }
    p.how = placement::gap;
    const int64_t missing = times.front().time - newest->last_time - in.config.period;
    p.gap_seconds = missing > 0 ? missing : 0;
    return p;
}

}  // namespace t5::history
