// Synthetic meters for the history tests: record streams of known content
// and time, cut into downloads as a meter's ring would give them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "history.h"
#include "times.h"

namespace historytest {

using namespace t5::history;

// The records of a stream are a pure function of their number k.
enum stream_kind {
    timed_hourly,       // volume flow, total volume, notes, date, time; hourly
    timed_new_year,     // the same, starting 31 December 2026 18:00
    untimed_same,       // notes only, every record alike, every 10 minutes
    untimed_alternate,  // notes only, two records taking turns
    timed_half_hourly,  // timed_hourly's records under another configuration
    timed_other_bytes,  // timed_hourly's times with other volumes (clock set back)
};

inline uint8_t bcd(int v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

inline archive_config config_of(stream_kind s)
{
    archive_config c;
    c.reccount = 7872;
    c.startaddr = 256;
    switch (s) {
    case untimed_same:
    case untimed_alternate:
        c.period = 600;
        c.reclen = 2;  // notes, check
        break;
    case timed_half_hourly:
        c.period = 1800;
        c.reclen = 14;
        c.datsel[0] = 0x94;
        c.datsel[1] = 0x01;
        break;
    default:
        c.period = 3600;
        c.reclen = 14;  // flow 0, volume 4, notes 8, date 9, time 11, check 13
        c.datsel[0] = 0x94;
        c.datsel[1] = 0x01;
        break;
    }
    return c;
}

inline int64_t stream_start(stream_kind s)
{
    if (s == timed_new_year)
        return wall_seconds(2026, 12, 31, 18, 0);
    // Its record 100 follows record 99 of timed_hourly.
    if (s == timed_half_hourly)
        return wall_seconds(2026, 3, 1, 0, 0) + 50 * 3600;
    return wall_seconds(2026, 3, 1, 0, 0);
}

inline int64_t record_wall(stream_kind s, int64_t k) { return stream_start(s) + k * config_of(s).period; }

inline std::vector<uint8_t> record_of(stream_kind s, int64_t k)
{
    const archive_config c = config_of(s);
    std::vector<uint8_t> r(c.reclen, 0);
    if (c.reclen == 2) {
        r[0] = s == untimed_alternate && (k & 1) ? 0x23 : 0x03;
    } else {
        const float flow = 1.5f + static_cast<float>(k % 7);
        std::memcpy(r.data(), &flow, 4);
        const int32_t volume = static_cast<int32_t>(1000 + k + (s == timed_other_bytes ? 500000 : 0));
        std::memcpy(r.data() + 4, &volume, 4);
        r[8] = 0x03;
        const civil t = civil_of(record_wall(s, k));
        r[9] = bcd(t.day);
        r[10] = bcd(t.month);
        r[11] = bcd(t.minute);
        r[12] = bcd(t.hour);
    }
    uint8_t sum = 0;
    for (size_t i = 0; i + 1 < r.size(); ++i)
        sum = static_cast<uint8_t>(sum + r[i]);
    r.back() = static_cast<uint8_t>(255 - sum);
    return r;
}

// Records [from, to) of a stream, downloaded half a minute after the
// newest was written; the meter's clock runs clock_shift periods ahead.
inline download download_of(stream_kind s, int64_t from, int64_t to, int clock_shift = 0, int64_t serial = 4711)
{
    download d;
    d.serial = serial;
    d.family = "statd2";
    const archive_config c = config_of(s);
    const int64_t clock_wall = record_wall(s, to - 1) + 30 + static_cast<int64_t>(clock_shift) * c.period;
    d.taken_at = record_wall(s, to - 1) + 30;  // the tests run with TZ=UTC
    const civil cl = civil_of(clock_wall);
    d.clock = {true, cl.month, cl.day, cl.hour, cl.minute};
    d.source = "test stream " + std::to_string(s) + " " + std::to_string(from) + ".." + std::to_string(to);
    archive_in a;
    a.number = 1;
    a.config = c;
    for (int64_t k = from; k < to; ++k)
        a.records.push_back(record_of(s, k));
    a.config.writeindex = static_cast<int16_t>(to % c.reccount);
    // An image that tells this download from every other.
    d.image.assign(36864, 0xFF);
    std::memcpy(d.image.data(), &s, sizeof s);
    std::memcpy(d.image.data() + 8, &from, sizeof from);
    std::memcpy(d.image.data() + 16, &to, sizeof to);
    std::memcpy(d.image.data() + 24, &clock_shift, sizeof clock_shift);
    d.archives.push_back(std::move(a));
    return d;
}

// Runs with the wall clock of UTC, so the tests' times do not depend on
// the machine's zone.
struct utc_zone : ::testing::Environment {
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};

// A temporary folder removed with the object.
class temp_dir {
public:
    temp_dir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tovra-history-XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            throw std::runtime_error("mkdtemp");
        path_ = tmpl;
    }
    ~temp_dir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace historytest
