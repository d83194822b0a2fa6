// The meter history against its figures, SQLite and PostgreSQL side by side:
//  1. adding the largest archive (7,872 records of 4 bytes) to an empty
//     history, then the same file again (nothing may be added), then a
//     later download of the same ring that brings 60 new records;
//  2. a year of hourly records of many meters (synthetic, 8,760 per meter,
//     each meter as two downloads whose rings overlap): records added per
//     second, bytes on disk per record (SQLite), and reading one meter's
//     year back.
// PostgreSQL runs in a private server started here (with fsync on), or at
// the URL in TOVRA_BENCH_POSTGRESQL (then both parts share its database and
// its size is not told). The figures come out side by side with their
// goals at the end.
// Usage: bench_history [meters (default 1000)] [sqlite|postgresql|both]
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <libpq-fe.h>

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

// What the history's tables take in a PostgreSQL database, indexes and
// TOAST included; -1 when it cannot be told.
int64_t postgresql_size(const std::string &url)
{
    PGconn *c = PQconnectdb(url.c_str());
    PGresult *r = PQexec(c, "SELECT sum(pg_total_relation_size(c.oid))::bigint FROM pg_class c "
                            "WHERE c.relname IN ('tovra_schema', 'meters', 'downloads', 'descriptors', 'segments', "
                            "'record_sources', 'records') AND c.relkind = 'r'");
    const int64_t n = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 && !PQgetisnull(r, 0, 0)
                          ? std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10)
                          : -1;
    PQclear(r);
    PQfinish(c);
    return n;
}

// A time in the wall clock and in this process's processor time.
struct timing {
    double ms = 0, cpu_ms = 0;
};

class stopwatch {
public:
    timing stop() const { return {ms_since(t_), cpu_ms() - c_}; }

private:
    clock_type::time_point t_ = clock_type::now();
    double c_ = cpu_ms();
};

// The figures of one engine.
struct figures {
    timing first, again, later;
    int64_t first_added = 0, again_added = -1, later_added = 0;
    bool again_recognised = false;
    int meters = 0;
    int64_t year_added = 0;
    timing year;
    double build_cpu_ms = 0;  // making the synthetic downloads, not counted
    timing read, read_median;
    size_t read_records = 0;
    double bytes_per_record = -1;
};

void largest_archive(const std::string &url, figures &f)
{
    auto h = open_store(url);
    const download d = minute_ring(0, 7872);
    const download later_d = minute_ring(60, 7872 + 60);
    stopwatch w1;
    f.first_added = h->add(d).added();
    f.first = w1.stop();
    stopwatch w2;
    const add_result again = h->add(d);
    f.again = w2.stop();
    f.again_added = again.added();
    f.again_recognised = again.duplicate;
    stopwatch w3;
    f.later_added = h->add(later_d).added();
    f.later = w3.stop();
}

void year_of_meters(const std::string &url, int meters, figures &f)
{
    auto h = open_store(url);
    constexpr int64_t year = 8760, ring = 7872;
    f.meters = meters;
    stopwatch w;
    for (int m = 0; m < meters; ++m) {
        const double b = cpu_ms();
        // Two downloads whose rings overlap make the year of a meter.
        const download d1 = hourly(100000 + m, 0, ring), d2 = hourly(100000 + m, year - ring, year);
        f.build_cpu_ms += cpu_ms() - b;
        f.year_added += h->add(d1).added();
        f.year_added += h->add(d2).added();
    }
    f.year = w.stop();
    f.year.cpu_ms -= f.build_cpu_ms;
    // The first read of a meter, then the median of reads of other meters
    // (one read on a machine shared with other work says little alone).
    std::vector<timing> reads;
    for (int k = 0; k < 7; ++k) {
        const int m = (meters / 2 + k * (meters / 7 + 1)) % meters;
        stopwatch r;
        const size_t n = h->records(100000 + m, "statd2", 1, INT64_MIN / 2, INT64_MAX / 2).size();
        reads.push_back(r.stop());
        if (k == 0)
            f.read_records = n;
        else if (n != f.read_records)
            throw std::runtime_error("meters' years of different lengths read back");
    }
    f.read = reads.front();
    std::sort(reads.begin() + 1, reads.end(), [](const timing &a, const timing &b) { return a.ms < b.ms; });
    f.read_median = reads[reads.size() / 2];
}

std::string ms_text(const timing &t)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f ms (cpu %.1f)", t.ms, t.cpu_ms);
    return buf;
}

std::string rate_text(int64_t n, const timing &t)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f/s (cpu %.0f/s)", static_cast<double>(n) / (t.ms / 1000.0),
                  static_cast<double>(n) / (t.cpu_ms / 1000.0));
    return buf;
}

// The figures of the engines side by side, one line each, with the goal.
void print(const std::vector<std::pair<std::string, figures>> &engines)
{
    struct line {
        const char *what, *goal;
        std::string (*text)(const figures &);
    };
    const line lines[] = {
        {"largest archive (7,872 records) added", "<= 20 ms",
         [](const figures &f) { return ms_text(f.first) + ", " + std::to_string(f.first_added) + " rows"; }},
        {"the same file again", "<= 10 ms, 0 rows",
         [](const figures &f) {
             return ms_text(f.again) + ", " + std::to_string(f.again_added) + " rows" +
                    (f.again_recognised ? ", recognised" : "");
         }},
        {"an hour later (60 new records)", "",
         [](const figures &f) { return ms_text(f.later) + ", " + std::to_string(f.later_added) + " rows"; }},
        {"a year hourly of every meter, added", ">= 300000/s",
         [](const figures &f) {
             return std::to_string(f.year_added) + " in " + std::to_string(static_cast<int>(f.year.ms / 1000.0 + 0.5)) +
                    " s: " + rate_text(f.year_added, f.year);
         }},
        {"on disk per record", "<= 40 bytes",
         [](const figures &f) {
             char buf[32];
             std::snprintf(buf, sizeof buf, "%.1f bytes", f.bytes_per_record);
             return f.bytes_per_record < 0 ? std::string("-") : std::string(buf);
         }},
        {"one meter's year read back", "<= 5 ms",
         [](const figures &f) { return ms_text(f.read) + ", " + std::to_string(f.read_records) + " rows"; }},
        {"  the median of six other meters", "<= 5 ms", [](const figures &f) { return ms_text(f.read_median); }},
    };
    std::printf("%-40s %-18s", "figure", "goal");
    for (const auto &e : engines)
        std::printf(" %-40s", e.first.c_str());
    std::printf("\n");
    for (const line &l : lines) {
        std::printf("%-40s %-18s", l.what, l.goal);
        for (const auto &e : engines)
            std::printf(" %-40s", l.text(e.second).c_str());
        std::printf("\n");
    }
    if (!engines.empty())
        std::printf("(%d meters; times are wall clock with this process's processor time in brackets)\n",
                    engines.front().second.meters);
}

}  // namespace

int main(int argc, char **argv)
{
    ::setenv("TZ", "UTC", 1);
    const int meters = argc > 1 ? std::atoi(argv[1]) : 1000;
    const std::string which = argc > 2 ? argv[2] : "both";
    const std::string dir = std::filesystem::temp_directory_path() / ("tovra-bench-history-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::pair<std::string, figures>> engines;
    int status = 0;
    try {
        if (which != "postgresql") {
            figures f;
            largest_archive("sqlite:" + dir + "/largest.sqlite", f);
            year_of_meters("sqlite:" + dir + "/year.sqlite", meters, f);
            f.bytes_per_record = static_cast<double>(file_size(dir + "/year.sqlite")) / static_cast<double>(f.year_added);
            engines.emplace_back("sqlite", f);
        }
        if (which != "sqlite") {
            std::unique_ptr<testing::pg_cluster> server;
            std::string first, second;
            if (const char *env = std::getenv("TOVRA_BENCH_POSTGRESQL"); env && *env) {
                first = second = env;
            } else {
                server = std::make_unique<testing::pg_cluster>(true);
                if (!server->running())
                    throw std::runtime_error("postgresql: " + server->reason());
                first = server->create_database();
                second = server->create_database();
            }
            figures f;
            largest_archive(first, f);
            year_of_meters(second, meters, f);
            if (first != second) {
                const int64_t size = postgresql_size(second);
                if (size >= 0)
                    f.bytes_per_record = static_cast<double>(size) / static_cast<double>(f.year_added);
            }
            engines.emplace_back("postgresql", f);
        }
    } catch (const std::exception &e) {
        std::printf("failed: %s\n", e.what());
        status = 1;
    }
    print(engines);
    std::filesystem::remove_all(dir);
    return status;
}
