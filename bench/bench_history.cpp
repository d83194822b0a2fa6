// The meter history against its figures, SQLite and PostgreSQL side by side:
//  1. adding the largest archive (7,872 records of 4 bytes) to an empty
//     history, then the same file again (nothing may be added), then a
//     later download of the same ring that brings 60 new records;
//  2. a year of hourly records of many meters (synthetic, 8,760 per meter,
//     each meter as two downloads whose rings overlap): records added per
//     second, bytes on disk per record (SQLite), and reading one meter's
//     year back.
// PostgreSQL runs in a private server started here (with fsync on), or at
// the URL in TOVRA_BENCH_POSTGRESQL.
// Usage: bench_history [meters (default 1000)] [sqlite|postgresql|both]
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "history.h"
#include "pg_cluster.h"
#include "times.h"

namespace {

using namespace t5::history;
using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t)
{
    return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

// Processor time of this process, in ms: on a machine shared with other
// work the wall-clock figures include waiting for a processor.
double cpu_ms()
{
    timespec ts {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

uint8_t bcd(int v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

void close_check(std::vector<uint8_t> &r)
{
    uint8_t sum = 0;
    for (size_t i = 0; i + 1 < r.size(); ++i)
        sum = static_cast<uint8_t>(sum + r[i]);
    r.back() = static_cast<uint8_t>(255 - sum);
}

// The image stands for the download: its first bytes tell them apart.
std::vector<uint8_t> image_of(int64_t serial, int64_t from, int64_t to)
{
    std::vector<uint8_t> img(36864, 0xFF);
    std::memcpy(img.data(), &serial, 8);
    std::memcpy(img.data() + 8, &from, 8);
    std::memcpy(img.data() + 16, &to, 8);
    return img;
}

// Records [from, to) of a 60-second archive of 4-byte records: steam
// temperature, notes, check; no date or time.
download minute_ring(int64_t from, int64_t to)
{
    download d;
    d.serial = 4711;
    d.family = "statd2";
    const int64_t start = wall_seconds(2026, 3, 1, 0, 0);
    d.taken_at = start + (to - 1) * 60 + 30;
    const civil c = civil_of(d.taken_at);
    d.clock = {true, c.month, c.day, c.hour, c.minute};
    d.source = "bench";
    d.image = image_of(4711, from, to);
    archive_in a;
    a.config.period = 60;
    a.config.reccount = 7872;
    a.config.reclen = 4;
    a.config.datsel[0] = 0x02;
    for (int64_t k = from; k < to; ++k) {
        std::vector<uint8_t> r(4);
        const uint16_t t = static_cast<uint16_t>(1000 + (k * 7) % 300);
        r[0] = static_cast<uint8_t>(t);
        r[1] = static_cast<uint8_t>(t >> 8);
        r[2] = 0x03;
        close_check(r);
        a.records.push_back(std::move(r));
    }
    d.archives.push_back(std::move(a));
    return d;
}

// Hourly records [from, to) of meter `serial`: volume flow, total volume,
// notes, date, time, check (14 bytes).
download hourly(int64_t serial, int64_t from, int64_t to)
{
    download d;
    d.serial = serial;
    d.family = "statd2";
    const int64_t start = wall_seconds(2026, 1, 1, 0, 0);
    d.taken_at = start + (to - 1) * 3600 + 30;
    const civil c = civil_of(d.taken_at);
    d.clock = {true, c.month, c.day, c.hour, c.minute};
    d.source = "bench";
    d.image = image_of(serial, from, to);
    archive_in a;
    a.config.period = 3600;
    a.config.reccount = 7872;
    a.config.reclen = 14;
    a.config.datsel[0] = 0x94;
    a.config.datsel[1] = 0x01;
    for (int64_t k = from; k < to; ++k) {
        std::vector<uint8_t> r(14, 0);
        const float flow = 10.0f + static_cast<float>((k * 13 + serial) % 97) / 10.0f;
        std::memcpy(r.data(), &flow, 4);
        const int32_t volume = static_cast<int32_t>(100000 + k * 11 + serial);
        std::memcpy(r.data() + 4, &volume, 4);
        r[8] = 0x03;
        const civil t = civil_of(start + k * 3600);
        r[9] = bcd(t.day);
        r[10] = bcd(t.month);
        r[11] = bcd(t.minute);
        r[12] = bcd(t.hour);
        close_check(r);
        a.records.push_back(std::move(r));
    }
    d.archives.push_back(std::move(a));
    return d;
}

int64_t file_size(const std::string &path)
{
    std::error_code ec;
    int64_t n = 0;
    for (const char *suffix : {"", "-wal"}) {
        const auto s = std::filesystem::file_size(path + suffix, ec);
        if (!ec)
            n += static_cast<int64_t>(s);
    }
    return n;
}

void largest_archive(const std::string &name, const std::string &url)
{
    auto h = open_store(url);
    const download d = minute_ring(0, 7872);
    const download later_d = minute_ring(60, 7872 + 60);
    auto t = clock_type::now();
    double c = cpu_ms();
    const add_result first = h->add(d);
    const double first_ms = ms_since(t), first_cpu = cpu_ms() - c;
    t = clock_type::now();
    c = cpu_ms();
    const add_result again = h->add(d);
    const double again_ms = ms_since(t), again_cpu = cpu_ms() - c;
    t = clock_type::now();
    c = cpu_ms();
    const add_result later = h->add(later_d);
    const double later_ms = ms_since(t), later_cpu = cpu_ms() - c;
    std::printf("%-10s largest archive: add %.1f ms (cpu %.1f ms, %lld records); same file again %.1f ms (cpu %.1f "
                "ms, %lld records%s); an hour later %.1f ms (cpu %.1f ms, %lld records, %s)\n",
                name.c_str(), first_ms, first_cpu, static_cast<long long>(first.added()), again_ms, again_cpu,
                static_cast<long long>(again.added()), again.duplicate ? ", recognised" : "", later_ms, later_cpu,
                static_cast<long long>(later.added()),
                later.archives.empty() ? "-" : placement_name(later.archives[0].how));
}

void year_of_meters(const std::string &name, const std::string &url, int meters, const std::string &file)
{
    auto h = open_store(url);
    constexpr int64_t year = 8760, ring = 7872;
    int64_t added = 0;
    double build_cpu = 0;  // making the synthetic downloads, not counted
    auto t = clock_type::now();
    double c = cpu_ms();
    for (int m = 0; m < meters; ++m) {
        double b = cpu_ms();
        const download d1 = hourly(100000 + m, 0, ring), d2 = hourly(100000 + m, year - ring, year);
        build_cpu += cpu_ms() - b;
        added += h->add(d1).added();
        added += h->add(d2).added();
    }
    const double add_s = ms_since(t) / 1000.0, add_cpu_s = (cpu_ms() - c - build_cpu) / 1000.0;
    t = clock_type::now();
    c = cpu_ms();
    const auto recs = h->records(100000 + meters / 2, "statd2", 1, INT64_MIN / 2, INT64_MAX / 2);
    const double read_ms = ms_since(t), read_cpu = cpu_ms() - c;
    std::printf("%-10s %d meters x a year hourly: %lld records in %.1f s = %.0f records/s (cpu %.0f records/s); "
                "one meter's year (%zu records) read in %.2f ms (cpu %.2f ms)",
                name.c_str(), meters, static_cast<long long>(added), add_s, static_cast<double>(added) / add_s,
                static_cast<double>(added) / add_cpu_s, recs.size(), read_ms, read_cpu);
    if (!file.empty()) {
        h.reset();
        std::printf("; %.1f bytes per record on disk", static_cast<double>(file_size(file)) / static_cast<double>(added));
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char **argv)
{
    ::setenv("TZ", "UTC", 1);
    const int meters = argc > 1 ? std::atoi(argv[1]) : 1000;
    const std::string which = argc > 2 ? argv[2] : "both";
    const std::string dir = std::filesystem::temp_directory_path() / ("tovra-bench-history-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    try {
        if (which != "postgresql") {
            largest_archive("sqlite", "sqlite:" + dir + "/largest.sqlite");
            year_of_meters("sqlite", "sqlite:" + dir + "/year.sqlite", meters, dir + "/year.sqlite");
        }
        if (which != "sqlite") {
            std::unique_ptr<testing::pg_cluster> server;
            std::string first, second;
            if (const char *env = std::getenv("TOVRA_BENCH_POSTGRESQL"); env && *env) {
                first = second = env;
            } else {
                server = std::make_unique<testing::pg_cluster>(true);
                if (!server->running()) {
                    std::printf("postgresql: %s\n", server->reason().c_str());
                    std::filesystem::remove_all(dir);
                    return 1;
                }
                first = server->create_database();
                second = server->create_database();
            }
            largest_archive("postgresql", first);
            year_of_meters("postgresql", second, meters, "");
        }
    } catch (const std::exception &e) {
        std::printf("failed: %s\n", e.what());
        std::filesystem::remove_all(dir);
        return 1;
    }
    std::filesystem::remove_all(dir);
    return 0;
}
