// What a record of an archive holds and how each field becomes text: the
// nine field descriptions, their positions from the data-selection bytes,
// the decoding of every field kind, the notes rules, durations and archive
// names.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tovracom.h"

namespace t5::archive {

// Field kinds: how the bytes of a field are decoded.
enum field_kind : uint8_t {
    kind_single = 0,       // 4-byte IEEE single
    kind_byte = 1,         // unsigned byte as a decimal integer
    kind_date = 2,         // packed-decimal day and month
    kind_time = 3,         // packed-decimal minutes and hours
    kind_volume = 4,       // 32-bit mantissa, exponent in the notes byte
    kind_temperature = 5,  // 16-bit tenths of a degree
    kind_notes = 7,        // event bits
    kind_percent = 8,      // unsigned byte shown with " %"
};

// One field of the records, as the views use it.
struct tarcdatinf {
    int32_t caption_id;  // pool text of the column header and graph parameter name
    int32_t position;    // byte position in a record of the shown archive; -1 = absent
    uint8_t column;      // table column that shows the field
    uint8_t decimals;    // decimals of its number text
    int32_t unit_id;     // pool text of its unit
    uint8_t kind;        // field_kind

    bool present() const { return position >= 0; }
};

// Index of each field in the list of nine (the first eight form the graph's
// list).
enum field_index : uint8_t {
    f_volume_flow = 0,
    f_steam_flow = 1,
    f_total_volume = 2,
    f_date = 3,
    f_time = 4,
    f_steam_temperature = 5,
    f_notes = 6,
    f_measurement = 7,
    f_abnormal = 8,
    field_count = 9,
    graph_field_count = 8,
};

using field_list = std::array<tarcdatinf, field_count>;

// The nine descriptions with every position -1.
field_list initial_fields();

// Positions of the fields for data-selection bytes 1 and 2 (record layout
// order: steam temperature, volume flow, steam mass flow, total volume,
// notes, date, time, measurement number, abnormal situation), and the column
// count: present fields among volume flow, total volume, date, time and
// abnormal situation, and the steam fields only when the medium is 1.
struct field_layout {
    std::array<int32_t, field_count> position;
    uint8_t column_count;
    int32_t size;  // bytes the present fields take
};
field_layout locate_fields(uint8_t datsel1, uint8_t datsel2, uint8_t medium);

// Order in which fields take table columns and are decoded.
inline constexpr field_index table_order[] = {f_volume_flow, f_steam_flow, f_total_volume, f_date,
                                              f_time,        f_steam_temperature, f_abnormal, f_notes};
inline bool is_steam_field(field_index f) { return f == f_steam_flow || f == f_steam_temperature; }

// Value of a number field of a 32-byte record (kinds 0, 1, 4, 5, 8), with
// the single-precision steps of its kind. notes_position locates the
// exponent of the total volume.
double field_value(const uint8_t *record, const tarcdatinf &field, int32_t notes_position);

// Appends the text of a number field (kinds 0, 1, 4, 5, 8).
void append_number_text(std::string &out, const uint8_t *record, const tarcdatinf &field, int32_t notes_position);

// Appends the text of a date field as the table shows it (5 March: 5.03)
// or of a time field (7.05 a.m.: 7:05); false, appending nothing, when the
// field is invalid (the views then show pool text 141 or 142).
bool append_date_cell(std::string &out, const uint8_t *field);
bool append_time_cell(std::string &out, const uint8_t *field);

// What a notes byte says. first: the record is the first of the archive.
struct notes_info {
    bool sensors_connected = false;  // pool text 508
    bool sensors_unplugged = false;  // pool text 509 (replaces 508)
    bool power_on = false;           // pool text 505
    bool power_off = false;          // pool text 507 (replaces 505)
    bool read_data = false;          // pool text 506, after a comma when not alone
    bool starts_interval = false;    // begins an interval without shutdown
};
notes_info decode_notes(uint8_t notes, bool first);

// Text of the notes cell in the language (0 Russian, 1 English).
std::string notes_text(const notes_info &info, uint8_t language);

// Days, hours and minutes with their pool words; the seconds only when
// nothing else is written. 0 (or less) gives the empty text.
std::string duration_text(int64_t seconds, uint8_t language);

// Name of archive n (1..3) as the archive chooser lists it; empty when the
// descriptor's record length is 0 (the archive holds no data).
std::string archive_name(int n, const t5_arcdescr &descr, uint8_t language);
inline bool holds_data(const t5_arcdescr &descr) { return descr.reclen != 0; }

}  // namespace t5::archive
