// The meter history: every download of every meter kept in one database,
// its records aligned with what the history already holds so that nothing
// is stored twice and no gap is hidden.
//
// Times: `taken_at` is the real time of a download (seconds since 1970,
// UTC). Record times are the meter's own wall-clock time, counted as
// seconds since 1970 without a zone (the meter knows none), so that the day
// and hour of a record read back exactly as the meter wrote them.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace t5::history {

// Every failure of a store: the message is meant for the user as it is.
class error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An archive's configuration as the meter keeps it.
struct archive_config {
    int32_t period = 0;  // seconds between records
    int32_t reccount = 0;
    uint8_t reclen = 0;  // 0: the archive is switched off
    int16_t writeindex = 0;
    uint8_t datsel[4] {};
    uint16_t startaddr = 0;

    // Whether two configurations write the same kind of records (the ring's
    // place and write index may differ).
    bool same_records(const archive_config &o) const
    {
        return period == o.period && reccount == o.reccount && reclen == o.reclen && datsel[0] == o.datsel[0] &&
               datsel[1] == o.datsel[1] && datsel[2] == o.datsel[2] && datsel[3] == o.datsel[3];
    }
};

// The meter's clock as its parameters told it at the download.
struct meter_clock {
    bool valid = false;
    int month = 1, day = 1, hour = 0, minute = 0;
};

// One archive of a download: its descriptor and its valid records, oldest
// first, each `config.reclen` raw bytes.
struct archive_in {
    int number = 1;  // 1..3
    archive_config config;
    std::vector<std::vector<uint8_t>> records;
};

// What a download (or an archive file) brings.
struct download {
    int64_t serial = -1;  // -1: the data set does not tell it
    std::string family;   // "statd2", "serv" or "stat"
    int64_t taken_at = 0; // UTC seconds
    std::string source;   // "port /dev/ttyS0 5\0", "file /path/meter.st5"
    std::vector<uint8_t> image;  // the meter's memory image as downloaded
    meter_clock clock;
    uint8_t medium = 0;   // 1: water and steam
    std::vector<archive_in> archives;
};

// How the records of one archive of a download went in.
enum class placement {
    appended,     // aligned with a segment; only what it lacked was added
    first,        // the first records of this meter and archive
    gap,          // overlaps nothing held: a new segment after a gap
    config,       // the archive's configuration changed: a new segment
    ambiguous,    // content and time allow more than one overlap: kept apart
    conflict,     // other bytes for times already held: kept apart
    empty,        // no records
};
const char *placement_name(placement p);

struct archive_result {
    int number = 0;
    placement how = placement::empty;
    int64_t segment = 0;  // segment that received the records
    int64_t added = 0;    // records added
    int64_t gap_seconds = 0;  // with placement::gap, the time not covered (0 when unknown)
};

struct add_result {
    bool duplicate = false;  // the same download was held already: nothing added
    int64_t download_id = 0;
    std::vector<archive_result> archives;
    int64_t added() const
    {
        int64_t n = 0;
        for (const auto &a : archives)
            n += a.added;
        return n;
    }
};

// One record as the history gives it back.
struct stored_record {
    int64_t segment = 0;
    int64_t seq = 0;       // place in its segment
    int64_t time = 0;      // meter wall-clock seconds
    bool inferred = false; // time worked out from the distance to a known one
    std::vector<uint8_t> raw;
};

struct meter_summary {
    int64_t serial = -1;
    std::string family;
    int64_t first_time = 0, last_time = 0;
    int64_t records = 0, segments = 0, gaps = 0, downloads = 0;
    int64_t bytes = 0;  // raw record bytes and images (compressed) held
};

struct counts {
    int64_t meters = 0, downloads = 0, segments = 0, records = 0;
    bool operator==(const counts &) const = default;
};

// A stored segment: a run of records of one meter and archive in the order
// the meter wrote them, without a hole.
struct segment_info {
    int64_t id = 0;
    int archive = 0;
    archive_config config;
    int64_t first_seq = 0, last_seq = -1;
    int64_t first_time = 0, last_time = 0;
    placement started_as = placement::first;
    int64_t gap_seconds = 0;
    uint8_t medium = 0;  // of the download that started it: 1 water and steam
};

// A value of a table's row, for copying between engines.
using cell = std::variant<std::monostate, int64_t, double, std::string, std::vector<uint8_t>>;
using row_fn = std::function<void(const std::vector<cell> &)>;

class store {
public:
    virtual ~store() = default;
    // Adds a download in one transaction: all of it or, on any failure,
    // nothing.
    virtual add_result add(const download &d) = 0;
    virtual std::vector<meter_summary> meters() = 0;
    virtual std::vector<segment_info> segments(int64_t serial, const std::string &family) = 0;
    // Records of a meter's archive with times in [from, to], by time, then
    // segment and place.
    virtual std::vector<stored_record> records(int64_t serial, const std::string &family, int archive,
                                               int64_t from, int64_t to) = 0;
    // The engine's own integrity check and the history's invariants; empty
    // when all is well, else one line per fault.
    virtual std::vector<std::string> check() = 0;
    virtual counts count() = 0;
    // "sqlite:/path" or "postgresql://user@host/db" with any password left out.
    virtual std::string describe() const = 0;

    // Copying: every row of a table in the order of its key, with the
    // columns of copy_columns(); and rows written into an empty history in
    // one transaction, ids kept.
    virtual void scan_table(const std::string &table, const row_fn &fn) = 0;
    virtual void begin_load() = 0;
    virtual void load_rows(const std::string &table, const std::vector<std::vector<cell>> &rows) = 0;
    virtual void end_load() = 0;     // commits
    virtual void abort_load() noexcept = 0;
};

// Copies a history into an empty one and compares them afterwards by
// counts and checksums; throws error on any difference.
struct copy_report {
    counts copied;
    uint64_t records_checksum = 0, images_checksum = 0;
};
copy_report copy_history(store &from, store &to);

// Opens (creating when needed) the history at a place: "sqlite:PATH", a
// plain PATH, or "postgresql://..." / "postgres://...". Throws error.
std::unique_ptr<store> open_store(const std::string &url);
// busy_ms: how long to wait for a database another program has locked.
std::unique_ptr<store> open_sqlite(const std::string &path, int busy_ms = 5000);
std::unique_ptr<store> open_postgresql(const std::string &conninfo);

// The default place: $TOVRA_HISTORY, else
// ${XDG_DATA_HOME:-~/.local/share}/tovra/history.sqlite.
std::string default_location();

// Makes the folders of a file's path, as `mkdir -p` on its parent would;
// what cannot be made is left for the opening of the file to report.
void make_parent_folders(const std::string &path);

// A URL with its password replaced by "***".
std::string without_password(const std::string &url);

// The schema version this program writes.
inline constexpr int schema_version = 2;

}  // namespace t5::history
