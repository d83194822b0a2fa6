// The archive configuration: recompute, balancing of the shares, labels and
// filling from read descriptors.
#include "arcconfig.h"

#include <algorithm>

#include "ufloatb.h"

namespace t5::archive {

namespace {

std::string pool(int32_t id, uint8_t language) { return t5::lang::pool_text(t5::lang::lorvex_pool(), id, language); }

constexpr int32_t text_unplugged = 700;
constexpr int32_t text_archive_for = 701;
constexpr int32_t text_days = 702;
constexpr int32_t text_hours = 703;
constexpr int32_t text_minutes = 704;
constexpr int32_t text_share_first = 705;  // 706 and 707 for archives 2 and 3

}  // namespace

// Entries are in datsel_item order, so an item value indexes this table directly. For example,
// date sets 0x80 in datsel1 and adds 2 bytes.
const std::array<datsel_bit, datsel_item_count> &datsel_bits()
{
    static const std::array<datsel_bit, datsel_item_count> bits {{
        {1, 0x04, 4, 850},  // flow
        {1, 0x08, 4, 851},  // steam flow
        {1, 0x10, 4, 852},  // total volume
        {2, 0x01, 2, 854},  // time
        {1, 0x80, 2, 855},  // date
        {1, 0x02, 2, 858},  // steam temperature
    }};
    return bits;
}

// Example: total volume, time and date give 3 + 4 + 2 + 2 = 11 bytes, and all six items give the
// largest length, 21.
int data_length(const datsel_items &items)
{
    int length = 2 + 1;  // notes byte and its companion, abnormal-situation byte
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i])
            length += datsel_bits()[i].bytes;
    return length;
}

// Traced: 11 gives 16, 3 gives 4, and 33 sets too_large and gives 64.
uint8_t record_length(int length, bool *too_large)
{
    if (too_large)
        *too_large = false;
    if (length <= 1)
        return 0;
    for (uint8_t l : {uint8_t {4}, uint8_t {8}, uint8_t {16}, uint8_t {32}})
        if (length <= l)
            return l;
    if (too_large)
        *too_large = true;
    return 64;
}

// Seconds are never shown, and minutes appear only when there are no days. For example, 5400 s
// gives 1 hour and 30 minutes, 90061 s gives 1 day and 1 hour, and 30 s gives 0 minutes.
std::string reach_text(int64_t s, uint8_t language)
{
    std::string out = pool(text_archive_for, language);
    const int64_t days = s / 86400;
    if (days > 0) {
        out += std::to_string(days) + pool(text_days, language);
        s -= days * 86400;
    }
    const int64_t hours = s / 3600;
    if (hours > 0) {
        out += std::to_string(hours) + pool(text_hours, language);
        s -= hours * 3600;
    }
    if (days == 0)
        out += std::to_string(s / 60) + pool(text_minutes, language);
    return out;
}

std::string share_percent_text(int units) { return decimal_text(units * 100.0 / share_units, 2) + " %"; }

std::string share_text(int n, int units, uint8_t language)
{
    return pool(text_share_first + n - 1, language) + share_percent_text(units);
}

// Archive numbers outside 1..3 are clamped, so 0 addresses archive 1 and 4 addresses archive 3
// instead of reaching past the arrays.
size_t archive_config::index(int n) { return static_cast<size_t>(std::clamp(n, 1, config_archives) - 1); }

archive_config::archive_config(const t5::lang::localization &loc) : loc_(loc)
{
    const datsel_items kept_totals {false, false, true, true, true, false};
    const datsel_items kept_flows {true, true, false, true, true, false};
    controls_[0] = {24, 0, 0, 46, kept_totals};
    controls_[1] = {1, 0, 0, 446, kept_totals};
    controls_[2] = {0, 1, 0, 0, kept_flows};
    // The designed shares add up to exactly 492 units, so this first recompute balances nothing;
    // it builds all three descriptors and labels.
    recompute(1);
}

void archive_config::set_period(int n, int hours, int minutes, int seconds)
{
    archive_controls &c = controls_[index(n)];
    c.hours = std::clamp(hours, 0, max_period_hours);
    c.minutes = std::clamp(minutes, 0, max_period_minutes);
    c.seconds = std::clamp(seconds, 0, max_period_seconds);
    // After clamping, the seconds are at least 0, so this turns only a 0:00:00 period into one
    // second.
    if (c.hours == 0 && c.minutes == 0 && c.seconds <= 0)
        c.seconds = 1;
    recompute(n);
}

void archive_config::set_share(int n, int units)
{
    controls_[index(n)].share = std::clamp(units, 0, share_units);
    recompute(n);
}

void archive_config::set_item(int n, datsel_item item, bool checked)
{
    if (item < datsel_item_count)
        controls_[index(n)].items[item] = checked;
    recompute(n);
}

void archive_config::change(int n, const archive_controls &c)
{
    {
        // The period and share handlers each recompute; only the last
        // recompute counts, so they run under the guard and once after.
        hold quiet(*this);
        set_period(n, c.hours, c.minutes, c.seconds);
        set_share(n, c.share);
        controls_[index(n)].items = c.items;
    }
    recompute(n);
}

void archive_config::recompute(int n)
{
    // Hold sets the guard for the whole computation, so a recompute reached again while this one
    // runs, or while fill or change hold the guard, returns at once.
    if (guard_)
        return;
    hold busy(*this);
    const size_t k = index(n);

    // Excess is the sum of the shares minus 492, and archive n's own share is never cut. Example:
    // with shares 46, 446, 0, setting archive 1 to 100 gives an excess of 54, taken from archive 2
    // (446 -> 392). Setting archive 3 to 492 takes all 46 from archive 1 and then all 446 from
    // archive 2.
    int excess = -share_units;
    for (const archive_controls &c : controls_)
        excess += c.share;
    if (excess > 0) {
        for (size_t step = 1; step <= 2 && excess > 0; ++step) {
            int &share = controls_[(k + step) % config_archives].share;
            const int taken = std::min(excess, share);
            share -= taken;
            excess -= taken;
        }
    }
    relabel_shares();

    for (int a = 1; a <= config_archives; ++a)
        build(a);

    // Archives lie back to back from byte 256. With shares 46, 446 and 0 they start at 256, 3200
    // and 31744.
    uint16_t start = archive_memory_start;
    for (size_t a = 0; a < working_.size(); ++a) {
        working_[a].startaddr = start;
        start = static_cast<uint16_t>(start + controls_[a].share * share_unit_bytes);
    }
}

void archive_config::build(int n)
{
    const archive_controls &c = controls_[index(n)];
    t5_arcdescr &d = working_[index(n)];
    d.period = c.period();
    d.datsel1 = 0;
    // Byte 2 always starts with the abnormal bit, whose byte data_length always counts; byte 3 is
    // always cleared.
    d.datsel2 = datsel2_abnormal;
    for (size_t i = 0; i < c.items.size(); ++i) {
        if (!c.items[i])
            continue;
        const datsel_bit &b = datsel_bits()[i];
        (b.byte == 1 ? d.datsel1 : d.datsel2) |= b.mask;
    }
    d.datsel3 = 0;
    bool too_large = false;
    d.reclen = record_length(data_length(c.items), &too_large);
    if (too_large && notify_)
        notify_("???", "Too large");
    // A zero share forces a record length of 0, which makes the record count 0 and the reach label
    // the unplugged text.
    if (c.share == 0)
        d.reclen = 0;
    d.reccount = d.reclen == 0 ? 0 : c.share * share_unit_bytes / d.reclen;
    label_reach(n, d);
}

void archive_config::recompute_all()
{
    for (int n = 1; n <= config_archives; ++n)
        recompute(n);
}

void archive_config::relabel_shares()
{
    for (int n = 1; n <= config_archives; ++n)
        share_label_[index(n)] = share_text(n, controls_[index(n)].share, language());
}

void archive_config::label_reach(int n, const t5_arcdescr &d)
{
    // The reach is the period times the record count. For example, a 24:00:00 period with 184
    // records gives 15897600 s, labelled as 184 days.
    reach_label_[index(n)] = d.reclen == 0
                                 ? pool(text_unplugged, language())
                                 : reach_text(static_cast<int64_t>(d.period) * d.reccount, language());
}

void archive_config::fill(const std::array<t5_arcdescr, config_archives> &read)
{
    // Guarded for the whole fill, so nothing the fill touches recomputes.
    hold busy(*this);
    for (int n = 1; n <= config_archives; ++n) {
        const t5_arcdescr &d = read[index(n)];
        archive_controls &c = controls_[index(n)];
        // The period is split into the controls: 3725 s gives 1:02:05. Above 24 hours only the
        // hours stop at 24, so 90061 s (25:01:01) becomes 24:01:01.
        const int32_t period = std::max(d.period, int32_t {0});
        c.hours = std::min(period / 3600, max_period_hours);
        c.minutes = period % 3600 / 60;
        c.seconds = period % 60;
        // The seconds' spin edit turns a zero period into one second, even
        // while filling; the descriptor keeps what the meter holds.
        if (c.hours == 0 && c.minutes == 0 && c.seconds == 0)
            c.seconds = 1;
        const int64_t bytes = static_cast<int64_t>(std::max(d.reccount, int32_t {0})) * d.reclen;
        // The share is the bytes the records take, in 64-byte units rounded down and capped at
        // 492. For example, 184 records of 16 bytes give 2944 / 64 = 46 units.
        c.share = static_cast<int>(std::min<int64_t>(bytes / share_unit_bytes, share_units));
        for (size_t i = 0; i < c.items.size(); ++i) {
            const datsel_bit &b = datsel_bits()[i];
            c.items[i] = ((b.byte == 1 ? d.datsel1 : d.datsel2) & b.mask) != 0;
        }
        label_reach(n, d);
    }
    relabel_shares();
    working_ = read;
    downloaded_ = read;
}

}  // namespace t5::archive
