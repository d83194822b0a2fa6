// Schema and shared queries.
#include "schema.h"

#include <cstdio>

namespace t5::history {

// Version 1. Times are seconds (see history.h); records are kept in the
// order of their segment without a row id of their own. Records name their
// segment without a foreign key, which would cost a lookup per record;
// `history check` looks for records that lost it.
//
// Version 2 keeps a record as small as it can be: its place, its time and
// its raw bytes. The values the views show are worked out from the raw
// bytes and the segment's descriptor when the history is read, as they are
// for an archive file, so a record is never held twice in two forms. Which
// download brought a record is kept once per run of places it brought
// (record_sources), not in every record.
const char *const sqlite_migrations[schema_version] = {
    R"(
CREATE TABLE meters (
    id INTEGER PRIMARY KEY,
    serial INTEGER NOT NULL,
    family TEXT NOT NULL,
    UNIQUE (serial, family));
CREATE TABLE downloads (
    id INTEGER PRIMARY KEY,
    meter INTEGER NOT NULL REFERENCES meters (id),
    taken_at INTEGER NOT NULL,
    source TEXT NOT NULL,
    clock TEXT NOT NULL,
    medium INTEGER NOT NULL,
    image BLOB NOT NULL,
    image_size INTEGER NOT NULL,
    image_hash INTEGER NOT NULL);
CREATE INDEX downloads_by_image ON downloads (meter, image_hash);
CREATE TABLE descriptors (
    download INTEGER NOT NULL REFERENCES downloads (id),
    archive INTEGER NOT NULL,
    period INTEGER NOT NULL, reccount INTEGER NOT NULL, reclen INTEGER NOT NULL, writeindex INTEGER NOT NULL,
    datsel1 INTEGER NOT NULL, datsel2 INTEGER NOT NULL, datsel3 INTEGER NOT NULL, datsel4 INTEGER NOT NULL,
    startaddr INTEGER NOT NULL,
    records INTEGER NOT NULL,
    PRIMARY KEY (download, archive)) WITHOUT ROWID;
CREATE TABLE segments (
    id INTEGER PRIMARY KEY,
    meter INTEGER NOT NULL REFERENCES meters (id),
    archive INTEGER NOT NULL,
    period INTEGER NOT NULL, reccount INTEGER NOT NULL, reclen INTEGER NOT NULL,
    datsel1 INTEGER NOT NULL, datsel2 INTEGER NOT NULL, datsel3 INTEGER NOT NULL, datsel4 INTEGER NOT NULL,
    started_as TEXT NOT NULL,
    gap_seconds INTEGER NOT NULL,
    download INTEGER NOT NULL REFERENCES downloads (id),
    first_seq INTEGER NOT NULL, last_seq INTEGER NOT NULL,
    first_time INTEGER NOT NULL, last_time INTEGER NOT NULL);
CREATE INDEX segments_by_meter ON segments (meter, archive);
CREATE TABLE records (
    segment INTEGER NOT NULL,
    seq INTEGER NOT NULL,
    time INTEGER NOT NULL,
    inferred INTEGER NOT NULL,
    raw BLOB NOT NULL,
    download INTEGER NOT NULL,
    volume_flow REAL, steam_flow REAL, total_volume REAL, steam_temperature REAL,
    notes INTEGER, measurement INTEGER, abnormal INTEGER,
    PRIMARY KEY (segment, seq)) WITHOUT ROWID;
)",
    R"(
CREATE TABLE record_sources (
    segment INTEGER NOT NULL,
    first_seq INTEGER NOT NULL,
    last_seq INTEGER NOT NULL,
    download INTEGER NOT NULL,
    PRIMARY KEY (segment, first_seq)) WITHOUT ROWID;
INSERT INTO record_sources (segment, first_seq, last_seq, download)
    SELECT segment, min(seq), max(seq), download FROM (
        SELECT segment, seq, download, seq - row_number() OVER (PARTITION BY segment, download ORDER BY seq) AS run
        FROM records)
    GROUP BY segment, download, run;
CREATE TABLE records_2 (
    segment INTEGER NOT NULL,
    seq INTEGER NOT NULL,
    time INTEGER NOT NULL,
    inferred INTEGER NOT NULL,
    raw BLOB NOT NULL,
    PRIMARY KEY (segment, seq)) WITHOUT ROWID;
INSERT INTO records_2 (segment, seq, time, inferred, raw)
    SELECT segment, seq, time, inferred, raw FROM records ORDER BY segment, seq;
DROP TABLE records;
ALTER TABLE records_2 RENAME TO records;
)",
};

const char *const postgresql_migrations[schema_version] = {
    R"(
CREATE TABLE meters (
    id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    serial BIGINT NOT NULL,
    family TEXT NOT NULL,
    UNIQUE (serial, family));
CREATE TABLE downloads (
    id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    meter BIGINT NOT NULL REFERENCES meters (id),
    taken_at BIGINT NOT NULL,
    source TEXT NOT NULL,
    clock TEXT NOT NULL,
    medium INTEGER NOT NULL,
    image BYTEA NOT NULL,
    image_size BIGINT NOT NULL,
    image_hash BIGINT NOT NULL);
CREATE INDEX downloads_by_image ON downloads (meter, image_hash);
CREATE TABLE descriptors (
    download BIGINT NOT NULL REFERENCES downloads (id),
    archive INTEGER NOT NULL,
    period INTEGER NOT NULL, reccount INTEGER NOT NULL, reclen INTEGER NOT NULL, writeindex INTEGER NOT NULL,
    datsel1 INTEGER NOT NULL, datsel2 INTEGER NOT NULL, datsel3 INTEGER NOT NULL, datsel4 INTEGER NOT NULL,
    startaddr INTEGER NOT NULL,
    records INTEGER NOT NULL,
    PRIMARY KEY (download, archive));
CREATE TABLE segments (
    id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    meter BIGINT NOT NULL REFERENCES meters (id),
    archive INTEGER NOT NULL,
    period INTEGER NOT NULL, reccount INTEGER NOT NULL, reclen INTEGER NOT NULL,
    datsel1 INTEGER NOT NULL, datsel2 INTEGER NOT NULL, datsel3 INTEGER NOT NULL, datsel4 INTEGER NOT NULL,
    started_as TEXT NOT NULL,
    gap_seconds BIGINT NOT NULL,
    download BIGINT NOT NULL REFERENCES downloads (id),
    first_seq BIGINT NOT NULL, last_seq BIGINT NOT NULL,
    first_time BIGINT NOT NULL, last_time BIGINT NOT NULL);
CREATE INDEX segments_by_meter ON segments (meter, archive);
CREATE TABLE records (
    segment BIGINT NOT NULL,
    seq BIGINT NOT NULL,
    time BIGINT NOT NULL,
    inferred SMALLINT NOT NULL,
    raw BYTEA NOT NULL,
    download BIGINT NOT NULL,
    volume_flow DOUBLE PRECISION, steam_flow DOUBLE PRECISION, total_volume DOUBLE PRECISION,
    steam_temperature DOUBLE PRECISION,
    notes SMALLINT, measurement SMALLINT, abnormal SMALLINT,
    PRIMARY KEY (segment, seq));
)",
    R"(
CREATE TABLE record_sources (
    segment BIGINT NOT NULL,
    first_seq BIGINT NOT NULL,
    last_seq BIGINT NOT NULL,
    download BIGINT NOT NULL,
    PRIMARY KEY (segment, first_seq));
INSERT INTO record_sources (segment, first_seq, last_seq, download)
    SELECT segment, min(seq), max(seq), download FROM (
        SELECT segment, seq, download, seq - row_number() OVER (PARTITION BY segment, download ORDER BY seq) AS run
        FROM records) x
    GROUP BY segment, download, run;
CREATE TABLE records_2 (
    segment BIGINT NOT NULL,
    seq BIGINT NOT NULL,
    time BIGINT NOT NULL,
    inferred SMALLINT NOT NULL,
    raw BYTEA NOT NULL,
    PRIMARY KEY (segment, seq));
INSERT INTO records_2 (segment, seq, time, inferred, raw)
    SELECT segment, seq, time, inferred, raw FROM records ORDER BY segment, seq;
DROP TABLE records;
ALTER TABLE records_2 RENAME TO records;
ALTER TABLE records RENAME CONSTRAINT records_2_pkey TO records_pkey;
ANALYZE records;
)",
};

const char *const invariant_queries[] = {
    // Every record belongs to a segment.
    "SELECT r.segment, 'holds a record of a missing segment' FROM records r "
    "WHERE NOT EXISTS (SELECT 1 FROM segments s WHERE s.id = r.segment) GROUP BY r.segment",
    // Every run of places names a download and a segment that exist.
    "SELECT x.segment, 'places ' || x.first_seq || '..' || x.last_seq || ' name a missing download or segment' "
    "FROM record_sources x WHERE NOT EXISTS (SELECT 1 FROM downloads d WHERE d.id = x.download) "
    "OR NOT EXISTS (SELECT 1 FROM segments s WHERE s.id = x.segment)",
    // The runs of a segment cover its places, each place once.
    "SELECT s.id, 'has downloads named for ' || coalesce(sum(x.last_seq - x.first_seq + 1), 0) || "
    "' places, not for places ' || s.first_seq || '..' || s.last_seq "
    "FROM segments s LEFT JOIN record_sources x ON x.segment = s.id GROUP BY s.id, s.first_seq, s.last_seq "
    "HAVING coalesce(sum(x.last_seq - x.first_seq + 1), 0) <> s.last_seq - s.first_seq + 1 "
    "OR coalesce(min(x.first_seq), s.first_seq) <> s.first_seq OR coalesce(max(x.last_seq), s.last_seq) <> s.last_seq",
    "SELECT segment, 'names two downloads for place ' || first_seq FROM ("
    "SELECT segment, first_seq, last_seq, lag(last_seq) OVER (PARTITION BY segment ORDER BY first_seq) AS prev "
    "FROM record_sources) x WHERE first_seq <= prev OR last_seq < first_seq",
    // A segment holds exactly the places between its bounds.
    "SELECT s.id, 'holds ' || count(r.seq) || ' records for places ' || s.first_seq || '..' || s.last_seq "
    "FROM segments s LEFT JOIN records r ON r.segment = s.id GROUP BY s.id, s.first_seq, s.last_seq "
    "HAVING count(r.seq) <> s.last_seq - s.first_seq + 1 OR coalesce(min(r.seq), s.first_seq) <> s.first_seq "
    "OR coalesce(max(r.seq), s.last_seq) <> s.last_seq",
    // No record is held twice (segments kept apart as ambiguous may repeat
    // what others hold: that is why they are apart).
    "SELECT min(r.segment), 'the record of time ' || r.time || ' is held ' || count(*) || ' times' "
    "FROM records r JOIN segments s ON s.id = r.segment "
    "WHERE r.inferred = 0 AND s.started_as <> 'ambiguous' "
    "GROUP BY s.meter, s.archive, r.time, r.raw HAVING count(*) > 1",
    // Within a segment, own times never go back.
    "SELECT segment, 'time goes back at place ' || seq FROM ("
    "SELECT segment, seq, time, inferred, lag(time) OVER (PARTITION BY segment ORDER BY seq) AS prev "
    "FROM records) x WHERE inferred = 0 AND time < prev",
    nullptr,
};

const char *const summary_query =
    "SELECT m.serial, m.family, "
    "coalesce((SELECT min(first_time) FROM segments WHERE meter = m.id AND last_seq >= first_seq), 0), "
    "coalesce((SELECT max(last_time) FROM segments WHERE meter = m.id AND last_seq >= first_seq), 0), "
    "coalesce((SELECT sum(last_seq - first_seq + 1) FROM segments WHERE meter = m.id), 0), "
    "(SELECT count(*) FROM segments WHERE meter = m.id), "
    "(SELECT count(*) FROM segments WHERE meter = m.id AND started_as = 'gap'), "
    "(SELECT count(*) FROM downloads WHERE meter = m.id), "
    "coalesce((SELECT sum(length(image)) FROM downloads WHERE meter = m.id), 0) + "
    "coalesce((SELECT sum((last_seq - first_seq + 1) * reclen) FROM segments WHERE meter = m.id), 0) "
    "FROM meters m ORDER BY m.family, m.serial";

// $1 is the serial and $2 the family; the UNIQUE (serial, family) constraint allows at most one
// row.
const char *const meter_query = "SELECT id FROM meters WHERE serial = $1 AND family = $2";

// An archive of 0 in $2 selects every archive of the meter, and any other value selects only that
// archive. The last column is the medium of the download that started the segment, fetched by
// subquery.
const char *const segments_query =
    "SELECT id, archive, period, reccount, reclen, datsel1, datsel2, datsel3, datsel4, first_seq, "
    "last_seq, first_time, last_time, started_as, gap_seconds, "
    "(SELECT medium FROM downloads d WHERE d.id = segments.download) FROM segments WHERE meter = $1 "
    "AND ($2 = 0 OR archive = $2) ORDER BY id";

// $4..$5 is an inclusive time window. The tests on the segment bounds skip whole segments outside
// it: with a window of 100..200, a segment spanning 50..90 is passed over before its records are
// read. There is no ORDER BY, so rows come back in no promised order.
const char *const records_query =
    "SELECT r.segment, r.seq, r.time, r.inferred, r.raw FROM segments s JOIN records r ON r.segment = s.id "
    "WHERE s.meter = (SELECT id FROM meters WHERE serial = $1 AND family = $2) AND s.archive = $3 "
    "AND s.last_time >= $4 AND s.first_time <= $5 AND r.time BETWEEN $4 AND $5";

// Returns a single row with the counts of meters, downloads, segments and records, in that order.
const char *const counts_query = "SELECT (SELECT count(*) FROM meters), (SELECT count(*) FROM downloads), "
                                 "(SELECT count(*) FROM segments), (SELECT count(*) FROM records)";

// Each entry gives a table, its columns, one type letter per column, its key columns and a flag.
// The letters follow the schema types: i for integers, t for TEXT and b for BLOB or BYTEA, so
// `meters` gets "iit". Any change to a column list must also change its letter string. The flag is
// true exactly for the three tables keyed by a generated id. Each table comes after the tables its
// REFERENCES name.
const table_columns copy_tables[6] = {
    {"meters", "id, serial, family", "iit", "id", true},
    {"downloads", "id, meter, taken_at, source, clock, medium, image, image_size, image_hash", "iiittibii", "id", true},
    {"descriptors",
     "download, archive, period, reccount, reclen, writeindex, datsel1, datsel2, datsel3, datsel4, startaddr, records",
     "iiiiiiiiiiii", "download, archive", false},
    {"segments",
     "id, meter, archive, period, reccount, reclen, datsel1, datsel2, datsel3, datsel4, started_as, gap_seconds, "
     "download, first_seq, last_seq, first_time, last_time",
     "iiiiiiiiiitiiiiii", "id", true},
    {"record_sources", "segment, first_seq, last_seq, download", "iiii", "segment, first_seq", false},
    {"records", "segment, seq, time, inferred, raw", "iiiib", "segment, seq", false},
};

// Throws only when the stored version is above schema_version and otherwise returns without doing
// anything. With schema_version 2, version 3 throws, while 2 and 1 pass. The message names the
// place given by the caller.
void refuse_newer_schema(const std::string &place, int version)
{
    if (version > schema_version)
        throw error("the history " + place + " has schema " + std::to_string(version) + ", newer than this program's " +
                    std::to_string(schema_version) + "; it was not touched. Use a newer tovra.");
}

// Formats the meter clock as zero-padded month-day hour:minute with no year, and returns an empty
// string when the clock is not valid.
std::string clock_text(const meter_clock &c)
{
    if (!c.valid)
        return {};
    char buf[32];
    // With month 3, day 7, hour 9 and minute 5, this gives "03-07 09:05". snprintf cuts the output
    // off at the buffer size if the fields print wider than two digits.
    std::snprintf(buf, sizeof buf, "%02d-%02d %02d:%02d", c.month, c.day, c.hour, c.minute);
    return buf;
}

// Looks for the placement whose placement_name equals the given name by a linear scan of the
// listed values. Any name that matches none of them gives placement::empty.
placement placement_of(const std::string &name)
{
    // placement::empty is not in this list, so its own name reaches it only through the fallback
    // return. A new placement has to be added here, or its name will read back as empty.
    for (placement p : {placement::appended, placement::first, placement::gap, placement::config,
                        placement::ambiguous, placement::conflict})
        if (name == placement_name(p))
            return p;
    return placement::empty;
}

}  // namespace t5::history
