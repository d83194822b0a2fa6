/*
 * Builds a meter's memory image as a run of blocks, each a marker, two header bytes, the data
 * bytes and a trailer, and fills it with generated content. meter_image maps device addresses to
 * offsets inside the blocks and marks each block it writes as dirty. seal then recomputes the last
 * trailer byte of every dirty block, so callers must seal after their last write. generate_image
 * makes one rng from the seed and picks a generator by family. Each generator builds a plant (a
 * flow history with power cuts), writes parameter groups with their check bytes and fills archive
 * rings, then seals. Every draw comes from that one rng in a fixed order, so a seed and its
 * options always give the same image.
 */
#include "meter_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace tsim {

// ---- the image container ----

meter_image::meter_image(const family &f)
    : fam_(&f), image_(static_cast<std::size_t>(f.image_size()), 0xFF), dirty_(static_cast<std::size_t>(f.block_count), true)
{
    // Each block gets the marker, its index little-endian in the two header bytes and a zeroed
    // trailer, while its data bytes stay FF. Every block starts dirty, so the closing seal writes
    // all check bytes.
    for (int k = 0; k < f.block_count; ++k) {
        uint8_t *b = image_.data() + static_cast<std::size_t>(k) * f.block_length;
        b[0] = f.marker;
        b[1] = static_cast<uint8_t>(k);
        b[2] = static_cast<uint8_t>(k >> 8);
        // The trailer follows the marker, the two header bytes and the data bytes.
        std::memset(b + 3 + f.data_bytes, 0, static_cast<std::size_t>(f.trailer_length()));
    }
    seal();
}

// Blocks start clean, so seal keeps the given check bytes until a put changes their block.
meter_image::meter_image(const family &f, std::vector<uint8_t> image)
    : fam_(&f), image_(std::move(image)), dirty_(static_cast<std::size_t>(f.block_count), false)
{
    if (image_.size() != static_cast<std::size_t>(f.image_size()))
        throw std::invalid_argument("memory image of the wrong size");
}

std::size_t meter_image::offset(uint32_t addr) const
{
    const auto d = static_cast<uint32_t>(fam_->data_bytes);
    // Device addresses count data bytes only. With 64 data bytes and a block length of 72, address
    // 130 is byte 2 of block 2, at offset 2*72 + 2 + 3 = 149.
    return static_cast<std::size_t>(addr / d) * static_cast<std::size_t>(fam_->block_length) + addr % d + 3;
}

void meter_image::touch(int k) { dirty_[static_cast<std::size_t>(k)] = true; }

uint8_t meter_image::get(uint32_t addr) const { return in_memory(addr) ? image_[offset(addr)] : 0xFF; }

void meter_image::put(uint32_t addr, uint8_t value)
{
    if (!in_memory(addr))
        return;
    image_[offset(addr)] = value;
    // addr / data_bytes is the block that holds the byte; marking it makes the next seal redo its
    // check byte.
    touch(static_cast<int>(addr / static_cast<uint32_t>(fam_->data_bytes)));
}

uint32_t meter_image::get_le(uint32_t addr, int n) const
{
    uint32_t v = 0;
    // Reads from the highest byte down, so the byte at addr ends up in the low 8 bits: bytes 34 12
    // give 0x1234. Bytes past the memory read as FF.
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | get(addr + static_cast<uint32_t>(i));
    return v;
}

void meter_image::put_le(uint32_t addr, uint32_t value, int n)
{
    // Lowest byte first. Bytes that fall past the memory are dropped by put.
    for (int i = 0; i < n; ++i)
        put(addr + static_cast<uint32_t>(i), static_cast<uint8_t>(value >> (8 * i)));
}

void meter_image::put_check(uint32_t addr, int n)
{
    // The sum is narrowed to 8 bits before use. For example, bytes 01 02 03 04 sum to 10, the
    // check byte is 245, and the group then sums to 255.
    unsigned s = 0;
    for (int i = 0; i < n; ++i)
        s += get(addr + static_cast<uint32_t>(i));
    put(addr + static_cast<uint32_t>(n), check_for(static_cast<uint8_t>(s)));
}

void meter_image::fill(uint32_t from, uint32_t to, uint8_t value)
{
    // Only the end is clamped; if from is not below to, nothing is written.
    to = std::min(to, static_cast<uint32_t>(fam_->memory_size()));
    for (uint32_t a = from; a < to; ++a)
        put(a, value);
}

void meter_image::set_header(int k, uint8_t h1, uint8_t h2)
{
    // Header bytes have no device address, so they are written straight into the block and the
    // block is then marked for sealing.
    uint8_t *b = image_.data() + static_cast<std::size_t>(k) * fam_->block_length;
    b[1] = h1;
    b[2] = h2;
    touch(k);
}

void meter_image::seal()
{
    const auto len = static_cast<std::size_t>(fam_->block_length);
    for (int k = 0; k < fam_->block_count; ++k) {
        if (!dirty_[static_cast<std::size_t>(k)])
            continue;
        uint8_t *b = image_.data() + static_cast<std::size_t>(k) * len;
        // The check covers every byte but the last, so the whole block sums to 255 modulo 256.
        b[len - 1] = check_for(sum8(b, len - 1));
        dirty_[static_cast<std::size_t>(k)] = false;
    }
}

int record_data_length(uint8_t sel1, uint8_t sel2)
{
    // Example: flow, volume and date with time and abnormal give 2 + 4 + 4 + 2 + 2 + 1 = 15 bytes,
    // which record_length_for rounds up to 16.
    int n = 2;  // notes byte and check byte
    if (sel1 & datsel::temperature) n += 2;
    if (sel1 & datsel::flow) n += 4;
    if (sel1 & datsel::steam_flow) n += 4;
    if (sel1 & datsel::volume) n += 4;
    if (sel1 & datsel::date) n += 2;
    if (sel2 & datsel::time) n += 2;
    if (sel2 & datsel::measurement) n += 1;
    if (sel2 & datsel::abnormal) n += 1;
    return n;
}

uint8_t record_length_for(int data_length)
{
    // Picks the smallest allowed length that fits. A data length over 64 gives 0.
    for (int len : {4, 8, 16, 32, 64})
        if (data_length <= len)
            return static_cast<uint8_t>(len);
    return 0;
}

// ---- generation ----

namespace {

// Small deterministic generator (splitmix64): the same seed gives the same
// memory on every machine.
class rng {
public:
    explicit rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x6A09E667F3BCC909ull) {}
    uint64_t next()
    {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int range(int lo, int hi)  // inclusive
    {
        // Gives hi - lo + 1 possible values, taken as the remainder of one draw.
        return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1));
    }
    // Keeps the top 53 bits and divides by 2 to the 53rd, giving a value in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
    // True about once in one_in calls.
    bool chance(int one_in) { return next() % static_cast<uint64_t>(one_in) == 0; }

private:
    uint64_t s_;
};

// Hash of a time stamp, for noise that does not depend on the order in
// which values are asked for.
double noise(uint64_t seed, int64_t t)
{
    // Mixes the time into the seed, so a given seed and time always give the same value in [-1,
    // 1).
    rng r(seed ^ (static_cast<uint64_t>(t) * 0xD1B54A32D192ED03ull));
    return r.unit() * 2.0 - 1.0;
}

// Times are seconds since 1 January 2000, 00:00.
struct civil {
    int year, month, day, hour, minute, second;
};

civil civil_of(int64_t t)
{
    // Splits t into whole days and the seconds of the day; the hour, minute and second come from
    // the remainder.
    int64_t days = t / 86400;
    int64_t rest = t % 86400;
    // days since 2000-03-01 based conversion (proleptic Gregorian)
    int64_t z = days + 10957 + 719468;  // to days since 0000-03-01
    // Eras of 400 years, each 146097 days long. Years are counted from March so that a leap day
    // falls at the end of its year.
    const int64_t era = z / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so mp 10 and 11 are January and February.
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the calendar year after the March-based year.
    const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d), static_cast<int>(rest / 3600),
            static_cast<int>(rest % 3600 / 60), static_cast<int>(rest % 60)};
}

// Expects v in 0..99; 47 becomes 0x47.
uint8_t bcd(int v) { return static_cast<uint8_t>(((v / 10) << 4) | (v % 10)); }

// The installation the meter measures: one flow history that every archive
// of the meter samples, with the power cuts that every archive sees.
struct plant {
    uint64_t seed = 0;
    int64_t now = 0;      // the meter's clock
    int64_t start = 0;    // earliest time any archive reaches back to
    double base_flow = 0; // m3/h
    double swing = 0;     // daily swing, fraction of the base flow
    double phase = 0;
    double volume0 = 0;   // m3 at the start
    bool steam = false;
    std::vector<std::pair<int64_t, int64_t>> outages;  // [off, on), ascending

    // One full cycle per day, in radians per second.
    static constexpr double omega = 2.0 * std::numbers::pi / 86400.0;

    double smooth(int64_t t) const
    {
        return base_flow * (1.0 + swing * std::sin(omega * static_cast<double>(t - start) + phase));
    }
    // Adds up to 2 percent noise keyed by the time, on top of the daily sine.
    double flow(int64_t t) const { return smooth(t) * (1.0 + 0.02 * noise(seed, t)); }
    // Volume passed since the start, power cuts excluded.
    double integral(int64_t t) const
    {
        const double x = static_cast<double>(t - start);
        // Closed-form antiderivative of smooth over x seconds since start. base_flow is divided by
        // 3600 because it is given per hour.
        return base_flow / 3600.0 * (x - swing / omega * std::cos(omega * x + phase));
    }
    double volume(int64_t t) const
    {
        // Relies on outages being ascending: the loop stops at the first cut that starts at or
        // after t. A cut still open at t is subtracted only up to t.
        double v = volume0 + integral(t) - integral(start);
        for (const auto &[off, on] : outages) {
            if (off >= t)
                break;
            v -= integral(std::min(on, t)) - integral(off);
        }
        return v;
    }
    uint16_t temperature_tenths(int64_t t) const
    {
        // Steam temperature swings over a three-day cycle around 165 degrees; otherwise it is a
        // flat 60. The result is in tenths, with up to 0.3 degrees of noise.
        const double c = steam ? 165.0 + 12.0 * std::sin(omega * static_cast<double>(t - start) / 3.0) : 60.0;
        return static_cast<uint16_t>(std::lround(c * 10.0 + 3.0 * noise(seed + 1, t)));
    }
    bool powered(int64_t t) const
    {
        // Cuts are half-open: power is back at the instant given by `on`.
        for (const auto &[off, on] : outages)
            if (t >= off && t < on)
                return false;
        return true;
    }
};

plant make_plant(rng &r, uint64_t seed, int64_t reach_back)
{
    plant p;
    p.seed = seed;
    // a clock somewhere in 2003 .. 2022
    const int64_t year_days = 365;
    // Years are taken as 365 days. The clock is then rounded down to a whole minute.
    p.now = (3 + r.range(0, 19)) * year_days * 86400 + r.range(0, 360) * int64_t{86400} + r.range(0, 86399);
    p.now -= p.now % 60;
    p.start = p.now - reach_back;
    p.base_flow = 10.0 + r.range(0, 140) + r.unit();
    p.swing = 0.15 + 0.25 * r.unit();
    p.phase = r.unit() * 6.28;
    p.volume0 = 1000.0 + r.range(0, 60000);
    p.steam = r.chance(2);
    // Cuts start 1 to 6 days after start and are spaced 1 to 6 days apart after each one ends.
    // None begins within the last hour, so the list stays ascending as volume and archive_events
    // require.
    for (int64_t t = p.start + r.range(86400, 6 * 86400); t < p.now - 3600;) {
        // most cuts are short, a few last half a day
        const int64_t length = r.chance(4) ? r.range(3600, 12 * 3600) : r.range(300, 3000);
        // A cut ends at the latest one minute before now, so the meter is powered at its clock.
        p.outages.emplace_back(t, std::min(t + length, p.now - 60));
        t += length + r.range(86400, 6 * 86400);
    }
    return p;
}

struct record_event {
    int64_t t;
    uint8_t events;  // notes bits without the exponent
};

// The last `count` records an archive with the given period wrote up to the
// plant's clock: one at every whole period while powered, one at each power
// cut and one at each return of power. Oldest first.
std::vector<record_event> archive_events(const plant &p, int64_t period, int count, rng &r)
{
    // Walks backward from now, collecting newest first, and stops at exactly count records.
    std::vector<record_event> back;
    back.reserve(static_cast<std::size_t>(count));
    int64_t cursor = p.now;  // latest time still open for a record
    // Cuts are visited newest first, in step with the backward walk.
    auto cut = p.outages.rbegin();
    while (static_cast<int>(back.size()) < count) {
        // Skips cuts that begin after the open time.
        while (cut != p.outages.rend() && cut->first > cursor)
            ++cut;
        // Latest multiple of period at or before cursor; the double remainder keeps the result
        // non-negative. For example, cursor 7250 with period 3600 gives 7200.
        int64_t tick = cursor - ((cursor % period) + period) % period;
        // Power came back after the last whole period, so the power-on record (if it is not later
        // than cursor) and the power-off record come next. No periods inside the cut are recorded.
        if (cut != p.outages.rend() && cut->second > tick) {
            if (cut->second <= cursor)
                back.push_back({cut->second, notes::power_on});
            // Guards the second push, so the list never grows past count.
            if (static_cast<int>(back.size()) < count)
                back.push_back({cut->first, notes::power_off});
            cursor = cut->first - 1;
            ++cut;
            continue;
        }
        // a whole period that falls on the return of power is that record
        const bool returns = cut != p.outages.rend() && cut->second == tick;
        back.push_back({tick, returns ? notes::power_on : uint8_t{0}});
        cursor = tick - 1;
    }
    // Reversed so the oldest record comes first.
    std::vector<record_event> ev(back.rbegin(), back.rend());
    // now and then the sensors drop out for one period, or somebody reads the meter
    for (std::size_t i = 0; i + 1 < ev.size(); ++i) {
        // Two plain records in a row become a sensor-out and sensor-in pair; ++i keeps the second
        // record from being changed again.
        if (ev[i].events == 0 && ev[i + 1].events == 0 && r.chance(300)) {
            ev[i].events = notes::sensor_event | notes::power_off;
            ev[i + 1].events = notes::sensor_event | notes::power_on;
            ++i;
        } else if (ev[i].events == 0 && r.chance(150)) {
            ev[i].events = notes::read_data;
        }
    }
    return ev;
}

struct archive_plan {
    uint32_t period = 0;
    uint8_t sel1 = 0, sel2 = 0;
    uint8_t reclen = 0;
    uint16_t count = 0;
    uint16_t start = 0;
    int written = 0;  // records written since the erase (may exceed count)
    // Next slot to write. For example, count 100 and written 130 give slot 30; an empty archive
    // gives 0.
    uint16_t write_index() const { return static_cast<uint16_t>(count ? written % count : 0); }
};

// Three archives placed one after another from address 256 in units of 64
// bytes, as the configuration program places them.
std::vector<archive_plan> plan_archives(rng &r, bool steam, uint64_t seed, int records)
{
    // Archive 0 is hourly and archive 1 is daily. Archive 2 has a short period and gets
    // temperature and steam flow on steam plants.
    std::vector<archive_plan> a(3);
    a[0].period = 3600;
    a[0].sel1 = datsel::flow | datsel::volume | datsel::date;
    a[0].sel2 = datsel::time | datsel::abnormal;
    a[1].period = 86400;
    a[1].sel1 = datsel::volume | datsel::date;
    a[1].sel2 = datsel::time | datsel::abnormal;
    const uint32_t short_periods[] = {60, 300, 600, 900};
    a[2].period = short_periods[r.range(0, 3)];
    a[2].sel1 = datsel::flow | datsel::date | (steam ? datsel::temperature | datsel::steam_flow : 0);
    a[2].sel2 = datsel::time | datsel::abnormal | (r.chance(2) ? datsel::measurement : 0);

    // Shares are in 64-byte units and always add up to archive_area_units.
    int shares[3];
    shares[0] = 120 + r.range(0, 40);
    shares[1] = 40 + r.range(0, 20);
    shares[2] = archive_area_units - shares[0] - shares[1];
    // Here the third archive gets no space, and its units go to the second.
    if (seed % 5 == 4) {  // some meters run two archives only
        shares[1] += shares[2];
        shares[2] = 0;
    }
    uint32_t start = archive_area_start;
    for (int i = 0; i < 3; ++i) {
        a[i].start = static_cast<uint16_t>(start);
        start += static_cast<uint32_t>(shares[i]) * 64;
        // An archive with no space keeps its start but has zero length and count.
        if (shares[i] == 0) {
            a[i].reclen = 0;
            a[i].count = 0;
            continue;
        }
        a[i].reclen = record_length_for(record_data_length(a[i].sel1, a[i].sel2));
        // For example, 130 units with 16-byte records give 8320 / 16 = 520 records.
        a[i].count = static_cast<uint16_t>(shares[i] * 64 / a[i].reclen);
    }
    // A records option fills every non-empty archive the same. Otherwise archive 0 wraps by a
    // quarter plus up to 50, archive 2 wraps at least twice on odd seeds, and the rest are 20 to
    // 90 percent full.
    for (int i = 0; i < 3; ++i) {
        const int n = a[i].count;
        if (n == 0)
            a[i].written = 0;
        else if (records >= 0)
            a[i].written = records;
        else if (i == 0)
            a[i].written = n + n / 4 + r.range(0, 50);  // full and wrapped
        else if (i == 2 && seed % 2 == 1)
            a[i].written = 2 * n + r.range(0, n - 1);
        else
            a[i].written = n * r.range(20, 90) / 100;
    }
    return a;
}

// Writes one record of the archive at slot address addr.
void write_record(meter_image &img, uint32_t addr, const archive_plan &a, const plant &p, const record_event &e,
                  int sequence, uint8_t exponent, rng &r)
{
    // Fields are appended little-endian in the same order and sizes that record_data_length
    // counts. Bytes between the last field and the check byte stay zero.
    std::vector<uint8_t> rec(a.reclen, 0);
    std::size_t pos = 0;
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            rec[pos++] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto put_float = [&](double v) {
        const float f = static_cast<float>(v);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        put(bits, 4);
    };
    // Only the first record of a sensor dropout pair carries both bits.
    const bool sensors_out = (e.events & notes::sensor_event) && (e.events & notes::power_off);
    const double flow = sensors_out ? 0.0 : p.flow(e.t);
    const civil c = civil_of(e.t);
    if (a.sel1 & datsel::temperature)
        put(p.temperature_tenths(e.t), 2);
    if (a.sel1 & datsel::flow)
        put_float(flow);
    if (a.sel1 & datsel::steam_flow)
        put_float(flow * 0.62);
    if (a.sel1 & datsel::volume) {
        // The unit is 10 to the power (exponent - 3) cubic metres. With exponent 2, 12345.67 m3 is
        // stored as 123457.
        const double unit = std::pow(10.0, static_cast<int>(exponent) - 3);
        put(static_cast<uint32_t>(static_cast<int32_t>(std::llround(p.volume(e.t) / unit))), 4);
    }
    // The event bits share the byte with the exponent, which sits in the low 3 bits.
    rec[pos++] = static_cast<uint8_t>(e.events | (exponent & 7));
    if (a.sel1 & datsel::date) {
        rec[pos++] = bcd(c.day);
        rec[pos++] = bcd(c.month);
    }
    if (a.sel2 & datsel::time) {
        rec[pos++] = bcd(c.minute);
        rec[pos++] = bcd(c.hour);
    }
    if (a.sel2 & datsel::measurement)
        rec[pos++] = static_cast<uint8_t>(sequence);
    if (a.sel2 & datsel::abnormal)
        rec[pos++] = sensors_out ? 100 : (r.chance(40) ? static_cast<uint8_t>(r.range(1, 30)) : 0);
    // The last byte makes the record sum to 255.
    rec[a.reclen - 1] = check_for(sum8(rec.data(), a.reclen - 1u));
    for (std::size_t i = 0; i < rec.size(); ++i)
        img.put(addr + static_cast<uint32_t>(i), rec[i]);
}

// Fills an archive ring: the last `count` of the records written, each in
// the slot it was written to.
void write_ring(meter_image &img, const archive_plan &a, const plant &p, uint8_t exponent, rng &r)
{
    // An archive with no space or no writes leaves its area erased.
    if (a.count == 0 || a.reclen == 0 || a.written == 0)
        return;
    const int kept = std::min<int>(a.written, a.count);
    std::vector<record_event> ev = archive_events(p, a.period, kept, r);
    // A ring that never wrapped still holds its first record, which is marked as the power-on that
    // started it.
    if (a.written <= a.count && !ev.empty())
        ev.front().events = notes::power_on;  // the ring starts when the meter starts the archive
    const int first = a.written - kept;  // sequence number of the oldest kept record
    for (int i = 0; i < kept; ++i) {
        const int seq = first + i;
        // Example: count 520 and 700 written keep 520 records. The first is sequence 180 in slot
        // 180, and sequence 520 wraps to slot 0.
        const uint32_t slot = static_cast<uint32_t>(seq % a.count);
        write_record(img, (a.start + slot * a.reclen) & 0xFFFFu, a, p, ev[static_cast<std::size_t>(i)], seq, exponent, r);
    }
}

int64_t reach_back_of(const std::vector<archive_plan> &plans)
{
    // At least one day. Each archive asks for its kept records times its period, plus a quarter
    // for power cuts and one more day: 520 hourly records give 2426400 seconds.
    int64_t reach = 86400;
    for (const auto &a : plans)
        reach = std::max<int64_t>(reach, int64_t{a.period} * std::min<int>(a.written, a.count) * 5 / 4 + 86400);
    return reach;
}

void write_clock(meter_image &img, uint32_t addr, const civil &c)
{
    img.put(addr, bcd(c.minute));
    img.put(addr + 1, bcd(c.hour));
    // The day is BCD at most 0x31, so the year modulo 4 fits in the top two bits.
    img.put(addr + 2, static_cast<uint8_t>(bcd(c.day) | ((c.year % 4) << 6)));
    img.put(addr + 3, bcd(c.month));
}

uint32_t operating_seconds(const plant &p, rng &r)
{
    int64_t off = 0;
    for (const auto &[a, b] : p.outages)
        off += b - a;
    // Powered time since start plus 1 day to 3 years of earlier running.
    return static_cast<uint32_t>(p.now - p.start - off + r.range(86400, 3 * 365 * 86400));
}

meter_image generate_statd2(const family &f, const generate_options &opt, rng &r)
{
    meter_image img(f);
    // Drawn before planning because the short archive's fields depend on it. The plant's own draw
    // is then overridden, so records and descriptors agree.
    const bool steam = r.chance(2);
    std::vector<archive_plan> plans = plan_archives(r, steam, opt.seed, opt.records);
    plant p = make_plant(r, opt.seed, reach_back_of(plans));
    p.steam = steam;
    const uint8_t exponent = static_cast<uint8_t>(r.range(1, 2));

    // parameter block, every group with its own check
    const double unit = std::pow(10.0, static_cast<int>(exponent) - 3);
    // Each parameter group is followed by its check byte: volume in 0..3 with its check at 4,
    // seconds in 5..8 with its check at 9, and so on.
    img.put_le(0, static_cast<uint32_t>(std::llround(p.volume(p.now) / unit)), 4);
    img.put_check(0, 4);
    img.put_le(5, operating_seconds(p, r), 4);
    img.put_check(5, 4);
    img.put(10, exponent);
    img.put_check(10, 1);
    img.put(12, static_cast<uint8_t>(r.range(0, 255)));
    img.put_check(12, 1);
    img.put_le(14, 0, 4);
    img.put_le(18, p.temperature_tenths(p.now), 2);
    img.put_check(18, 2);
    write_clock(img, 21, civil_of(p.now));
    img.put_check(21, 4);
    img.put(26, steam ? 1 : 0);
    img.put_check(26, 1);
    img.put_le(28, 0, 4);
    // serial number of the archive
    img.put_le(32, static_cast<uint32_t>(100000 + (opt.seed * 7919) % 800000), 3);
    img.put_check(32, 3);

    for (int i = 0; i < 3; ++i) {
        const archive_plan &a = plans[static_cast<std::size_t>(i)];
        // Descriptors lie 16 bytes apart from 128: period twice, record length, count, write
        // index, both selections and start. Their check byte sits at d + 15.
        const uint32_t d = 128 + 16 * static_cast<uint32_t>(i);
        img.put_le(d, a.period, 3);
        img.put_le(d + 3, a.period, 3);
        img.put(d + 6, a.reclen);
        img.put_le(d + 7, a.count, 2);
        img.put_le(d + 9, a.write_index(), 2);
        img.put(d + 11, a.sel1);
        img.put(d + 12, a.sel2);
        img.put_le(d + 13, a.start, 2);
        img.put_check(d, 15);
        write_ring(img, a, p, exponent, r);
    }
    // Sealing must follow the last put, or the changed blocks keep stale checks.
    img.seal();
    return img;
}

meter_image generate_serv(const family &f, const generate_options &opt, rng &r)
{
    meter_image img(f);
    std::vector<archive_plan> plans = plan_archives(r, false, opt.seed, opt.records);
    plant p = make_plant(r, opt.seed, reach_back_of(plans));
    p.steam = false;
    const uint8_t exponent = 2;

    // Clears the parameter area before the fields are written into it.
    img.fill(0, 64, 0);
    img.put(0, 1);
    img.put(1, 1);
    auto put_fixed = [&](uint32_t addr, double v) {
        const double whole = std::floor(v);
        // 32.32 fixed point, with the fraction first: 2.5 becomes 0x80000000 followed by 2.
        img.put_le(addr, static_cast<uint32_t>(std::ldexp(v - whole, 32)), 4);
        img.put_le(addr + 4, static_cast<uint32_t>(whole), 4);
    };
    put_fixed(2, p.volume(p.now));
    put_fixed(10, operating_seconds(p, r) / 3600.0);
    img.put_le(18, static_cast<uint32_t>(r.next()), 4);
    write_clock(img, 22, civil_of(p.now));
    // A value from 50 to 200 in steps of 25, stored as the raw bits of the float.
    const float n1 = static_cast<float>(50 + 25 * r.range(0, 6));
    uint32_t bits;
    std::memcpy(&bits, &n1, 4);
    img.put_le(26, bits, 4);
    img.put_le(30, static_cast<uint32_t>(r.next()), 4);
    img.put(34, static_cast<uint8_t>(r.range(0, 1)));
    img.put(35, static_cast<uint8_t>(r.range(3, 6)));
    img.put(36, static_cast<uint8_t>(r.range(0, 100)));
    img.put(37, static_cast<uint8_t>(r.range(0, 255)));
    img.put(38, static_cast<uint8_t>(r.range(0, 1)));
    img.put_le(39, static_cast<uint32_t>(r.range(0, 65535)), 2);
    img.put(41, static_cast<uint8_t>(r.range(0, 2)));

    // Clears three 20-byte descriptors, so the bytes left unwritten stay zero.
    img.fill(128, 188, 0);
    for (int i = 0; i < 3; ++i) {
        const archive_plan &a = plans[static_cast<std::size_t>(i)];
        // Write indexes lie 3 bytes apart from 64, each followed by its check byte.
        const uint32_t w = 64 + 3 * static_cast<uint32_t>(i);
        img.put_le(w, a.write_index(), 2);
        img.put_check(w, 2);
        const uint32_t d = 128 + 20 * static_cast<uint32_t>(i);
        img.put_le(d, a.period, 3);
        img.put_le(d + 3, a.period, 3);
        img.put(d + 6, a.reclen);
        img.put_le(d + 7, a.count, 2);
        img.put(d + 11, a.sel1);
        img.put(d + 12, a.sel2);
        img.put_le(d + 15, a.start, 2);
        // The check byte covers all 17 bytes before it, including the zeroed ones.
        img.put_check(d, 17);
        write_ring(img, a, p, exponent, r);
    }
    img.seal();
    return img;
}

// The meter without a clock: an hourly ring of 960 records of 32 bytes, one
// per memory block; the two header bytes of block 0 give the address after
// the newest record, counted from 256.
meter_image generate_stat(const family &f, const generate_options &opt, rng &r)
{
    meter_image img(f);
    constexpr int slots = 960;
    // By default the ring has wrapped once, by 1 to 959 records.
    const int written = opt.records >= 0 ? opt.records : slots + r.range(1, slots - 1);
    const int kept = std::min(written, slots);
    plant p = make_plant(r, opt.seed, int64_t{3600} * kept * 5 / 4 + 86400);
    const uint8_t exponent = static_cast<uint8_t>(r.range(1, 2));
    const double unit = std::pow(10.0, static_cast<int>(exponent) - 3);
    std::vector<record_event> ev = archive_events(p, 3600, kept, r);
    uint32_t seconds = operating_seconds(p, r);
    for (int i = 0; i < kept; ++i) {
        const int seq = written - kept + i;
        const record_event &e = ev[static_cast<std::size_t>(i)];
        uint8_t rec[32] = {};
        auto le = [&](int at, uint32_t v, int n) {
            for (int b = 0; b < n; ++b)
                rec[at + b] = static_cast<uint8_t>(v >> (8 * b));
        };
        le(0, static_cast<uint32_t>(std::llround(p.volume(e.t) / unit)), 4);
        // Counts back from the operating seconds at now by the wall time that has passed since the
        // record.
        le(4, seconds - static_cast<uint32_t>(p.now - e.t), 4);
        rec[8] = exponent;
        le(9, p.temperature_tenths(e.t), 2);
        // Flow in tenths of m3/h, in two bytes.
        le(11, static_cast<uint32_t>(std::lround(p.flow(e.t) * 10.0)), 2);
        rec[13] = e.events;
        rec[14] = p.steam ? 1 : 0;
        rec[31] = check_for(sum8(rec, 31));
        const uint32_t slot = static_cast<uint32_t>(seq % slots);
        // The record is written at the device address given by its slot times 32.
        for (uint32_t b = 0; b < 32; ++b)
            img.put(slot * 32 + b, rec[b]);
    }
    // For example, 1000 written gives slot 40 and address 256 + 1280 = 1536, which is stored low
    // byte first.
    const uint32_t w = 256 + 32u * static_cast<uint32_t>(written % slots);
    // set_header marks block 0, so the seal below redoes its check byte.
    img.set_header(0, static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8));
    img.seal();
    return img;
}

}  // namespace

meter_image generate_image(const family &f, const generate_options &opt)
{
    rng r(opt.seed);
    // A family without a generator gets an erased, sealed image.
    switch (f.id) {
    case family_id::statd2: return generate_statd2(f, opt, r);
    case family_id::serv: return generate_serv(f, opt, r);
    case family_id::stat: return generate_stat(f, opt, r);
    }
    return meter_image(f);
}

}  // namespace tsim
