// The tables of the history, their migrations, and the queries both
// engines run alike.
#pragma once

#include <string>

#include "history.h"

namespace t5::history {

// The meter's clock as "MM-DD HH:MM", empty when it was bad.
std::string clock_text(const meter_clock &c);
placement placement_of(const std::string &name);

// Throws the refusal of a history (named by place) whose schema version is
// newer than this program's; nothing when it is not.
void refuse_newer_schema(const std::string &place, int version);

// sqlite_migrations[v] brings a database from schema v to v + 1.
extern const char *const sqlite_migrations[schema_version];
extern const char *const postgresql_migrations[schema_version];

// Queries that give one row (segment id, text) per broken invariant; the
// list ends with nullptr.
extern const char *const invariant_queries[];

// serial, family, first time, last time, records, segments, gaps,
// downloads, bytes; one row per meter.
extern const char *const summary_query;
// meters, downloads, segments, records.
extern const char *const counts_query;

// The queries of reading, with parameters $1, $2, ... as both engines take
// them (each first written in the order of its number: SQLite numbers
// them as they come).
// The meter's id, of serial $1 and family $2.
extern const char *const meter_query;
// Segments of meter $1, of archive $2 (0: every archive), by id; a row
// reads as segment_of_row reads it.
extern const char *const segments_query;
// Records of serial $1, family $2, archive $3 with times in [$4, $5]; a
// row reads as record_of_row reads it.
extern const char *const records_query;

// The rows of the queries above and of summary_query, from a row of either
// engine: one with integer(column), text(column) and blob(column).
template <class Row>
segment_info segment_of_row(Row &r)
{
    segment_info s;
    s.id = r.integer(0);
    s.archive = static_cast<int>(r.integer(1));
    s.config.period = static_cast<int32_t>(r.integer(2));
    s.config.reccount = static_cast<int32_t>(r.integer(3));
    s.config.reclen = static_cast<uint8_t>(r.integer(4));
    for (int i = 0; i < 4; ++i)
        s.config.datsel[i] = static_cast<uint8_t>(r.integer(5 + i));
    s.first_seq = r.integer(9);
    s.last_seq = r.integer(10);
    s.first_time = r.integer(11);
    s.last_time = r.integer(12);
    s.started_as = placement_of(r.text(13));
    s.gap_seconds = r.integer(14);
    s.medium = static_cast<uint8_t>(r.integer(15));
    return s;
}

template <class Row>
stored_record record_of_row(Row &r)
{
    stored_record x;
    x.segment = r.integer(0);
    x.seq = r.integer(1);
    x.time = r.integer(2);
    x.inferred = r.integer(3) != 0;
    x.raw = r.blob(4);
    return x;
}

template <class Row>
meter_summary meter_of_row(Row &r)
{
    meter_summary m;
    m.serial = r.integer(0);
    m.family = r.text(1);
    m.first_time = r.integer(2);
    m.last_time = r.integer(3);
    m.records = r.integer(4);
    m.segments = r.integer(5);
    m.gaps = r.integer(6);
    m.downloads = r.integer(7);
    m.bytes = r.integer(8);
    return m;
}

// The tables in the order a copy writes them, each with its columns and
// their kinds: 'i' integer, 'r' real, 't' text, 'b' bytes; the first
// columns up to `key` order the rows.
struct table_columns {
    const char *name;
    const char *columns;  // comma-separated
    const char *kinds;
    const char *order;
    bool identity;  // the first column is a generated id
};
extern const table_columns copy_tables[6];


}  // namespace t5::history
