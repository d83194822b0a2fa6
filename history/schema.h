// The tables of the history, their migrations, and the queries both
// engines run alike.
#pragma once

#include <string>

#include "history.h"

namespace t5::history {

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

// The meter's clock as "MM-DD HH:MM", empty when it was bad.
std::string clock_text(const meter_clock &c);
placement placement_of(const std::string &name);

}  // namespace t5::history
