// Archive model build times: records fetched through the library calls into
// the record store, then the rebuild (fields, table, text view), for the
// largest single archive the settings allow (7872 records of 4 bytes), for
// three full archives, and for the store's limit of 3 x 8201 records holding
// every field.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "arcshow.h"
#include "lang/strings.h"
#include "tablplot.h"

namespace {

using namespace t5::archive;

// Holds one fake archive: the descriptor the library callbacks hand back, and each record as a
// 32-byte buffer, of which fill writes only the field positions that the selection places.
struct bench_archive {
    t5_arcdescr descr {};
    std::vector<std::array<uint8_t, 32>> records;
};
// Every callback indexes this array by archive number minus one, so archives 1 to 3 map to
// elements 0 to 2; main refills it before each run.
std::array<bench_archive, 3> g_archives;

// Packs two decimal digits into nibbles, e.g. 47 becomes 0x47; meaningful only for 0 to 99.
uint8_t bcd(int v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

// Records of the archive's selection at a period, starting 1 March 0:00,
// with a power-on every 500 records.
void fill(bench_archive &a, uint8_t sel1, uint8_t sel2, int32_t period, int32_t count)
{
    a.descr = {};
    a.descr.period = period;
    a.descr.reccount = count;
    a.descr.reclen = 4;
    a.descr.datsel1 = sel1;
    a.descr.datsel2 = sel2;
    // A field the selection lacks gets a negative position, which makes put skip it, so one fill
    // serves every selection.
    const field_layout l = locate_fields(sel1, sel2, 1);
    a.records.assign(static_cast<size_t>(count), {});
    for (int32_t k = 0; k < count; ++k) {
        auto &r = a.records[static_cast<size_t>(k)];
        const int64_t t = static_cast<int64_t>(k) * period;
        // Months are taken as 28-day blocks, so the day stays within 1 to 28; e.g. period 600, k =
        // 200: t = 120000 s, minute 2000 % 60 = 20, hour 33 % 24 = 9, day 1 + 1 = 2, month 1.
        const int minute = static_cast<int>(t / 60 % 60), hour = static_cast<int>(t / 3600 % 24);
        const int day = static_cast<int>(t / 86400 % 28) + 1, month = static_cast<int>(t / (86400 * 28) % 12) + 1;
        const float flow = 10.0f + static_cast<float>(k % 97) * 0.37f;
        const int32_t volume = 100000 + k * 3;
        const uint16_t temp = static_cast<uint16_t>(1500 + k % 300);
        const auto put = [&](field_index f, const void *p, size_t n) {
            if (l.position[f] >= 0)
                std::memcpy(r.data() + l.position[f], p, n);
        };
        put(f_volume_flow, &flow, 4);
        put(f_steam_flow, &flow, 4);
        put(f_total_volume, &volume, 4);
        put(f_steam_temperature, &temp, 2);
        const uint8_t d[2] = {bcd(day), bcd(month)}, tm[2] = {bcd(minute), bcd(hour)};
        put(f_date, d, 2);
        put(f_time, tm, 2);
        // The low two bits are always set; 0x10 is added on records 0, 500, 1000 and so on, the
        // power-on marks.
        const uint8_t notes = static_cast<uint8_t>((k % 500 == 0 ? 0x10 : 0x00) | 0x03);
        put(f_notes, &notes, 1);
        const uint8_t abn = static_cast<uint8_t>(k % 100);
        put(f_abnormal, &abn, 1);
    }
}

library_calls calls()
{
    library_calls c;
    // Reports a steam meter with every other parameter zeroed.
    c.getparams = [](uint8_t, t5_params_rec *p, bool *ok) {
        *p = {};
        p->steam = true;
        *ok = true;
        return true;
    };
    // The first argument is ignored; n must be 1 to 3 to land inside g_archives.
    c.getarcdescr = [](uint8_t, t5_arcdescr *d, uint8_t n, bool *ok) {
        *d = g_archives[n - 1].descr;
        *ok = true;
        return true;
    };
    c.getusedrecs = [](uint8_t, int32_t *count, uint8_t n) {
        *count = static_cast<int32_t>(g_archives[n - 1].records.size());
        return true;
    };
    // Record i is the i-th stored buffer as is, with no ring rotation; size bytes are copied from
    // it.
    c.getarcrec = [](uint8_t, int32_t i, uint8_t *buf, int32_t size, uint8_t n, bool *ok) {
        std::memcpy(buf, g_archives[n - 1].records[static_cast<size_t>(i)].data(), static_cast<size_t>(size));
        *ok = true;
        return true;
    };
    c.getarc_serial = [](uint8_t, int32_t *s, bool *ok) {
        *s = 4711;
        *ok = true;
        return true;
    };
    return c;
}

double ms_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void run(const char *label, int repeats)
{
    t5::lang::localization loc(t5::lang::lorvex_pool());
    std::vector<double> load, views, all_three, graph;
    size_t lines = 0, bytes = 0;
    for (int r = 0; r < repeats; ++r) {
        // A fresh model each repeat, so nothing built in one repeat carries into the next.
        archive_model m(loc);
        auto t0 = std::chrono::steady_clock::now();
        // These five calls run in this order and are timed together as the fetch figure.
        m.attach(calls(), 1);
        m.fetch_records();
        m.read_parameters();
        m.read_descriptors();
        m.refresh_archive_list(false);
        load.push_back(ms_since(t0));

        t0 = std::chrono::steady_clock::now();
        m.rebuild();
        views.push_back(ms_since(t0));

        t0 = std::chrono::steady_clock::now();
        // The graph is built from the model after its first rebuild, so it sees the archive shown
        // by default.
        graph_view g(m);
        g.reset();
        const auto segments = g.segments();
        graph.push_back(ms_since(t0));

        t0 = std::chrono::steady_clock::now();
        // Only archives with a non-empty name are shown and rebuilt; the cleared archives of the
        // first two runs are skipped.
        for (int n = 1; n <= 3; ++n)
            if (!m.archive_name(n).empty()) {
                m.set_shown_archive(n);
                m.rebuild();
            }
        all_three.push_back(ms_since(t0));
        // Lines and bytes come from the last repeat and the last archive shown; each line counts
        // one extra byte for its newline.
        lines = m.text_lines().size();
        bytes = 0;
        for (const auto &l : m.text_lines())
            bytes += l.size() + 1;
    }
    // Takes a copy and sorts it; with 21 values the middle is index 10, and with an even count
    // this picks the upper middle.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("%-44s fetch %7.3f ms  table+text %7.3f ms  graph %6.3f ms  every archive %7.3f ms  (%zu lines, %zu bytes)\n",
                label, median(load), median(views), median(graph), median(all_three), lines, bytes);
}

}  // namespace

int main()
{
    const int repeats = 21;
    std::printf("archive model build, median of %d runs\n", repeats);

    // 492 share units of 64 bytes in one archive of 4-byte records (date).
    fill(g_archives[0], 0x80, 0x00, 600, 7872);
    // Clearing archives 2 and 3 leaves them with no records, so the first two runs measure archive
    // 1 alone.
    g_archives[1] = {};
    g_archives[2] = {};
    run("one archive, 7872 records (date)", repeats);

    fill(g_archives[0], 0x00, 0x01, 60, 7872);
    run("one archive, 7872 records (time)", repeats);

    // Three full archives sharing the memory: 164 units each.
    fill(g_archives[0], 0x80, 0x00, 86400, 2624);
    fill(g_archives[1], 0x00, 0x01, 3600, 2624);
    fill(g_archives[2], 0x80, 0x00, 60, 2624);
    run("three full archives, 3 x 2624 records", repeats);

    // The store's limit with every field (more than any meter holds).
    for (auto &a : g_archives)
        fill(a, 0x9E, 0x07, 60, 8201);
    run("store limit, 3 x 8201 records, all fields", repeats);
    return 0;
}
