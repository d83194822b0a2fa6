// Field descriptions, field positions, number decoding, notes, durations and
// archive names.
#include "basearc.h"

#include <bit>
#include <cstring>

#include "lang/strings.h"
#include "rtc.h"
#include "ufloatb.h"

namespace t5::archive {

namespace {

std::string pool(int32_t id, uint8_t language) { return t5::lang::pool_text(t5::lang::lorvex_pool(), id, language); }

uint32_t le32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// 10^(e-3) for e = 0..7, each the nearest single.
constexpr float volume_factor[8] = {0.001f, 0.01f, 0.1f, 1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f};

}  // namespace

// Each entry is caption, position, column, decimals, unit and kind; positions start at -1 and
// columns at 0, to be filled in once the record layout is known.
field_list initial_fields()
{
    return {{
        {900, -1, 0, 2, 950, kind_single},       // volume flow
        {901, -1, 0, 2, 951, kind_single},       // steam mass flow
        {902, -1, 0, 2, 952, kind_volume},       // total volume
        {904, -1, 0, 0, 954, kind_date},         // date
        {905, -1, 0, 0, 954, kind_time},         // time
        {908, -1, 0, 1, 958, kind_temperature},  // steam temperature
        {724, -1, 0, 0, 954, kind_notes},        // notes
        {860, -1, 0, 0, 954, kind_byte},         // measurement number
        {725, -1, 0, 0, 954, kind_percent},      // abnormal situation
    }};
}

// Worked example: a = 0x14 and b = 0x01 place volume flow at 0, total volume at 4, notes at 8 and
// time at 9, giving size 11 and column count 3.
field_layout locate_fields(uint8_t a, uint8_t b, uint8_t medium)
{
    field_layout l {};
    l.position.fill(-1);
    struct slot {
        field_index field;
        bool present;
        int32_t size;
    };
    // The order of this table is the byte order inside a record, so reordering it moves every
    // later field; notes is always present and takes one byte.
    const slot order[] = {
        {f_steam_temperature, (a & 0x02) != 0, 2},
        {f_volume_flow, (a & 0x04) != 0, 4},
        {f_steam_flow, (a & 0x08) != 0, 4},
        {f_total_volume, (a & 0x10) != 0, 4},
        {f_notes, true, 1},
        {f_date, (a & 0x80) != 0, 2},
        {f_time, (b & 0x01) != 0, 2},
        {f_measurement, (b & 0x02) != 0, 1},
        {f_abnormal, (b & 0x04) != 0, 1},
    };
    int32_t p = 0;
    for (const slot &s : order) {
        if (!s.present)
            continue;
        l.position[s.field] = p;
        p += s.size;
        // Notes and measurement number take bytes but add no column; the steam fields add one only
        // when the medium is 1.
        const bool counts = s.field == f_volume_flow || s.field == f_total_volume || s.field == f_date ||
                            s.field == f_time || s.field == f_abnormal ||
                            (is_steam_field(s.field) && medium == 1);
        if (counts)
            ++l.column_count;
    }
    l.size = p;
    return l;
}

double field_value(const uint8_t *record, const tarcdatinf &field, int32_t notes_position)
{
    // Reads from field.position directly, so only a present field (position >= 0) may be passed.
    const uint8_t *p = record + field.position;
    switch (field.kind) {
    case kind_single:
        // The four little-endian bytes are reinterpreted as an IEEE single.
        return static_cast<double>(std::bit_cast<float>(le32(p)));
    case kind_byte:
    case kind_percent:
        return static_cast<double>(p[0]);
    case kind_volume: {
        const int32_t mantissa = static_cast<int32_t>(le32(p));
        // The low three bits of the notes byte index volume_factor (0..7); without a notes field
        // the exponent is 3, a factor of 1. Example: mantissa 12345 with e = 1 gives 123.45,
        // rounded to single.
        const uint8_t e = notes_position >= 0 ? static_cast<uint8_t>(record[notes_position] & 7) : 3;
        // One rounding of the exact product to single precision.
        const float v = static_cast<float>(static_cast<double>(mantissa) * static_cast<double>(volume_factor[e]));
        return static_cast<double>(v);
    }
    case kind_temperature: {
        // Raw tenths, e.g. 235 gives 23.5 after rounding to single.
        const float v = static_cast<float>(static_cast<double>(le16(p)) * static_cast<double>(0.1f));
        return static_cast<double>(v);
    }
    // Date, time and notes kinds carry no number and give 0.
    default:
        return 0.0;
    }
}

void append_number_text(std::string &out, const uint8_t *record, const tarcdatinf &field, int32_t notes_position)
{
    // Byte and percent fields print as plain integers whatever their decimals; other kinds go
    // through append_decimal_text with the field's decimals.
    switch (field.kind) {
    case kind_byte:
        out += std::to_string(record[field.position]);
        break;
    case kind_percent:
        out += std::to_string(record[field.position]);
        out += " %";
        break;
    default:
        append_decimal_text(out, field_value(record, field, notes_position), field.decimals);
        break;
    }
}

namespace {

void append_two_digits(std::string &out, int v)
{
    // Keeps only the last two digits with a leading zero: 3 gives "03", 123 gives "23".
    out += static_cast<char>('0' + v / 10 % 10);
    out += static_cast<char>('0' + v % 10);
}

}  // namespace

bool append_date_cell(std::string &out, const uint8_t *p)
{
    const clock_date d = decode_clock_date(p[0], p[1]);
    // An invalid date appends nothing, so the caller can show its own placeholder.
    if (!d.valid)
        return false;
    out += std::to_string(d.day);
    out += '.';
    append_two_digits(out, d.month);
    return true;
}

bool append_time_cell(std::string &out, const uint8_t *p)
{
    const clock_time t = decode_clock_time(p[0], p[1]);
    if (!t.valid)
        return false;
    out += std::to_string(t.hours);
    out += ':';
    append_two_digits(out, t.minutes);
    return true;
}

notes_info decode_notes(uint8_t b, bool first)
{
    notes_info n;
    // Bit 7 marks a sensor event and bit 6 picks the unplugged/off variant; power events count
    // only with bit 4 or on the first record. Examples: 0x10 gives power_on and starts_interval;
    // 0x00 on the first record only starts_interval; 0xC0 gives sensors_unplugged.
    const bool b4 = (b & 0x10) != 0, b5 = (b & 0x20) != 0, b6 = (b & 0x40) != 0, b7 = (b & 0x80) != 0;
    if (b7) {
        n.sensors_unplugged = b6;
        n.sensors_connected = b4 && !b6;
    } else if (b4 || first) {
        n.power_off = b6;
        n.power_on = b4 && !b6;
        n.starts_interval = !b6;
    }
    // Bit 5 reports a data read only when bit 7 is clear.
    n.read_data = b5 && !b7;
    return n;
}

std::string notes_text(const notes_info &n, uint8_t language)
{
    std::string s;
    // Only one event word is used, in this priority; the data-read word may follow it.
    if (n.sensors_unplugged)
        s = pool(509, language);
    else if (n.sensors_connected)
        s = pool(508, language);
    else if (n.power_off)
        s = pool(507, language);
    else if (n.power_on)
        s = pool(505, language);
    if (n.read_data) {
        if (!s.empty())
            s += ',';
        s += pool(506, language);
    }
    return s;
}

namespace {

// Days, hours and minutes pieces; the seconds piece when seconds_always, or
// when nothing else was written and seconds_alone.
std::string pieces(int64_t s, uint8_t language, bool seconds_always, bool seconds_alone)
{
    if (s <= 0)
        return {};
    std::string out;
    const int64_t days = s / 86400;
    s %= 86400;
    const int64_t hours = s / 3600;
    s %= 3600;
    const int64_t minutes = s / 60;
    s %= 60;
    if (days)
        out += std::to_string(days) + pool(708, language);
    if (hours)
        out += std::to_string(hours) + pool(709, language);
    if (minutes)
        out += std::to_string(minutes) + pool(710, language);
    // Example with seconds_alone only: 90 s gives "1" plus the minute word (seconds dropped); 45 s
    // gives "45" plus the second word.
    if (s && (seconds_always || (seconds_alone && out.empty())))
        out += std::to_string(s) + pool(711, language);
    return out;
}

}  // namespace

std::string duration_text(int64_t seconds, uint8_t language) { return pieces(seconds, language, false, true); }

std::string archive_name(int n, const t5_arcdescr &d, uint8_t language)
{
    if (!holds_data(d))
        return {};
    // Widened to 64 bits before multiplying, so period times record count cannot wrap.
    const int64_t span = static_cast<int64_t>(d.period) * static_cast<int64_t>(d.reccount);
    // The period always shows its seconds; the span never does, so a span under a minute leaves
    // that piece empty.
    return pool(715, language) + std::to_string(n) + pool(716, language) + pieces(d.period, language, true, true) +
           pool(717, language) + pieces(span, language, false, false);
}

}  // namespace t5::archive
