// The PostgreSQL engine: statements prepared once per connection, records
// written with COPY, one transaction per download with adds of all
// programs taken one after another.
#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <map>

#include "engine.h"
#include "schema.h"

namespace t5::history {

namespace {

// Any number that other programs are unlikely to lock with.
constexpr const char *add_lock = "SELECT pg_advisory_xact_lock(4711500001)";

struct result_free {
    void operator()(PGresult *r) const { PQclear(r); }
};
using result = std::unique_ptr<PGresult, result_free>;

// A parameter list: texts, or bytes sent as binary.
class params {
public:
    params &add(int64_t v) { return text(std::to_string(v)); }
    params &add(const std::string &v) { return text(v); }
    params &add(const std::vector<uint8_t> &v)
    {
        values_.emplace_back(v.begin(), v.end());
        binary_.push_back(1);
        nulls_.push_back(false);
        return *this;
    }
    int count() const { return static_cast<int>(values_.size()); }
    void fill(std::vector<const char *> &v, std::vector<int> &len, std::vector<int> &fmt) const
    {
        for (size_t i = 0; i < values_.size(); ++i) {
            v.push_back(nulls_[i] ? nullptr : values_[i].data());
            len.push_back(static_cast<int>(values_[i].size()));
            fmt.push_back(binary_[i]);
        }
    }

private:
    params &text(std::string s)
    {
        values_.push_back(std::move(s));
        binary_.push_back(0);
        nulls_.push_back(false);
        return *this;
    }
    std::vector<std::string> values_;
    std::vector<int> binary_;
    std::vector<bool> nulls_;
};

int64_t integer(PGresult *r, int row, int col) { return std::strtoll(PQgetvalue(r, row, col), nullptr, 10); }
std::string text(PGresult *r, int row, int col) { return std::string(PQgetvalue(r, row, col), PQgetlength(r, row, col)); }

// An integer column of a binary result: big-endian, of its type's width.
int64_t binary_integer(PGresult *r, int row, int col)
{
    const auto *p = reinterpret_cast<const uint8_t *>(PQgetvalue(r, row, col));
    const int n = PQgetlength(r, row, col);
    uint64_t v = n > 0 && (p[0] & 0x80) ? ~uint64_t {0} : 0;  // the sign, for the narrower types
    for (int i = 0; i < n; ++i)
        v = v << 8 | p[i];
    return static_cast<int64_t>(v);
}

int hex(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// A bytea column in the text form "\x0a0b...".
std::vector<uint8_t> bytes(PGresult *r, int row, int col)
{
    const char *p = PQgetvalue(r, row, col);
    const int n = PQgetlength(r, row, col);
    std::vector<uint8_t> out;
    if (n < 2 || p[0] != '\\' || p[1] != 'x')
        return out;
    out.reserve(static_cast<size_t>(n - 2) / 2);
    for (int i = 2; i + 1 < n; i += 2)
        out.push_back(static_cast<uint8_t>(hex(p[i]) << 4 | hex(p[i + 1])));
    return out;
}

// A row of a result, read by the row readers of both engines.
struct pg_row {
    PGresult *r;
    int row;
    bool binary;  // the result's columns came in binary form
    int64_t integer(int col) const { return binary ? binary_integer(r, row, col) : t5::history::integer(r, row, col); }
    std::string text(int col) const { return t5::history::text(r, row, col); }
    std::vector<uint8_t> blob(int col) const
    {
        if (!binary)
            return bytes(r, row, col);
        const auto *p = reinterpret_cast<const uint8_t *>(PQgetvalue(r, row, col));
        return std::vector<uint8_t>(p, p + PQgetlength(r, row, col));
    }
};

class pg_store;

class pg_held final : public held_history {
public:
    explicit pg_held(pg_store &s) : s_(s) {}
    int64_t meter = 0;
    std::vector<segment_info> segments(int archive) override;
    raw_records load(int64_t segment, int64_t from, int64_t to) override;
    std::vector<std::pair<int64_t, std::vector<uint8_t>>> timed(int archive, int64_t from, int64_t to) override;

private:
    pg_store &s_;
};

class pg_store final : public engine_store {
public:
    explicit pg_store(const std::string &conninfo);
    ~pg_store() override { PQfinish(conn_); }

    std::vector<meter_summary> meters() override;
    std::vector<segment_info> segments(int64_t serial, const std::string &family) override;
    std::vector<stored_record> records(int64_t serial, const std::string &family, int archive, int64_t from,
                                       int64_t to) override;
    std::vector<std::string> check() override;
    counts count() override;
    std::string describe() const override { return without_password(url_); }
    void scan_table(const std::string &table, const row_fn &fn) override;
    void begin_load() override { begin(); }
    void load_rows(const std::string &table, const std::vector<std::vector<cell>> &rows) override;
    void end_load() override;
    void abort_load() noexcept override { rollback(); }

    // Runs a statement, preparing it on first use.
    // binary: the result's columns in the server's binary form.
    result run(const char *sql, const params &p = params(), bool binary = false);
    void exec(const std::string &sql);
    [[noreturn]] void fail(const std::string &what) const;
    std::vector<segment_info> segments_of(int64_t meter, int archive);

protected:
    void begin() override
    {
        exec("BEGIN");
        run(add_lock);
    }
    void commit() override { exec("COMMIT"); }
    void rollback() noexcept override
    {
        PGresult *r = PQexec(conn_, "ROLLBACK");
        PQclear(r);
    }
    int64_t meter_id(int64_t serial, const std::string &family) override;
    std::vector<kept_image> images_with_hash(int64_t meter, int64_t hash) override;
    int64_t insert_download(int64_t meter, const download &d, const kept_image &image) override;
    void insert_descriptor(int64_t download, const archive_in &a) override;
    held_history &held(int64_t meter) override
    {
        held_.meter = meter;
        return held_;
    }
    int64_t insert_segment(int64_t meter, int archive, const archive_config &config, placement how,
                           int64_t gap_seconds, int64_t download) override;
    void insert_records(int64_t segment, int64_t download, const std::vector<record_row> &rows) override;
    void set_bounds(int64_t segment, int64_t first_seq, int64_t last_seq, int64_t first_time,
                    int64_t last_time) override;
    void after_add(int64_t added) noexcept override;

private:
    void migrate();
    // Records added through this connection since it last brought the
    // planner's statistics up to date, and how many call for it again.
    int64_t unanalyzed_ = 0, analyze_after_ = 100000;
    std::string url_;
    PGconn *conn_ = nullptr;
    std::map<const char *, std::string> prepared_;  // statement text -> name
    pg_held held_ {*this};
};

pg_store::pg_store(const std::string &conninfo) : url_(conninfo)
{
    conn_ = PQconnectdb(conninfo.c_str());
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        std::string why = conn_ ? PQerrorMessage(conn_) : "out of memory";
        while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
            why.pop_back();
        // The connection object is freed even when the connection failed; nulling conn_ records
        // that it is gone.
        PQfinish(conn_);
        conn_ = nullptr;
        throw error("cannot reach the history " + without_password(conninfo) + ": " + why);
    }
    // A refusal after the connection is made (a newer schema, another
    // program's tables) throws out of the constructor, where the destructor
    // does not run: the connection is closed here.
    try {
        // Server notices below the level of a warning are not sent to this connection, so they do
        // not reach libpq's notice output.
        exec("SET client_min_messages = warning");
        migrate();
    } catch (...) {
        PQfinish(conn_);
        conn_ = nullptr;
        throw;
    }
}

// Always throws; the connection's last error message, trimmed, follows the given step name, and
// the URL is shown without its password.
void pg_store::fail(const std::string &what) const
{
    std::string why = PQerrorMessage(conn_);
    while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
        why.pop_back();
    throw error("history " + without_password(url_) + ": " + what + (why.empty() ? "" : ": " + why));
}

// The map is keyed by the pointer, not the text, so each call site's string literal is prepared
// once per connection under a name "s0", "s1" and so on; a SQL text built at run time would be
// prepared anew on every call and never found again.
result pg_store::run(const char *sql, const params &p, bool binary)
{
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
        const std::string name = "s" + std::to_string(prepared_.size());
        // No parameter types are given, so the server infers each parameter's type from the
        // statement.
        result r(PQprepare(conn_, name.c_str(), sql, 0, nullptr));
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
            fail("prepare");
        it = prepared_.emplace(sql, name).first;
    }
    std::vector<const char *> v;
    std::vector<int> len, fmt;
    p.fill(v, len, fmt);
    // Result format 1 asks for every column in the server's binary form; readers must then use
    // binary_integer and raw bytes, not the text readers.
    result r(PQexecPrepared(conn_, it->second.c_str(), p.count(), v.data(), len.data(), fmt.data(), binary ? 1 : 0));
    const ExecStatusType st = PQresultStatus(r.get());
    // Both statuses are accepted so that INSERT, UPDATE and SELECT statements go through the same
    // path.
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        fail("query");
    return r;
}

void pg_store::exec(const std::string &sql)
{
    result r(PQexec(conn_, sql.c_str()));
    const ExecStatusType st = PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        fail("query");
}

void pg_store::migrate()
{
    // Read before anything is written: a newer schema stays untouched.
    const auto version = [this]() -> int {
        // to_regclass yields NULL rather than an error for a missing table, so an empty database
        // can be inspected without aborting anything.
        result r(PQexec(conn_, "SELECT to_regclass('tovra_schema') IS NOT NULL, to_regclass('records') IS NOT NULL"));
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            fail("query");
        // A boolean comes back as "t" or "f" in text form. No schema table but a records table
        // means a database that belongs to something else, and it is refused before anything is
        // written.
        if (std::strcmp(PQgetvalue(r.get(), 0, 0), "t") != 0) {
            if (std::strcmp(PQgetvalue(r.get(), 0, 1), "t") == 0)
                throw error(without_password(url_) +
                            " holds tables of another program, not a meter history; it was not touched");
            // Version 0 stands for an empty database.
            return 0;
        }
        result v(PQexec(conn_, "SELECT max(version) FROM tovra_schema"));
        if (PQresultStatus(v.get()) != PGRES_TUPLES_OK)
            fail("query");
        return static_cast<int>(integer(v.get(), 0, 0));
    };
    int v = version();
    refuse_newer_schema(without_password(url_), v);
    // The common case of an up-to-date schema returns without a transaction or a lock.
    if (v == schema_version)
        return;
    exec("BEGIN");
    try {
        // Programs that meet an empty database migrate one after another.
        exec("SELECT pg_advisory_xact_lock(4711500000)");
        v = version();
        refuse_newer_schema(without_password(url_), v);
        if (v == 0)
            exec("CREATE TABLE tovra_schema (version INTEGER NOT NULL)");
        // Each migration is indexed by the version it leaves: from v = 1 only
        // postgresql_migrations[1] runs to reach version 2; from 0 both run.
        for (; v < schema_version; ++v)
            exec(postgresql_migrations[v]);
        // The table holds a single row: the old one is replaced by the version now written.
        exec("DELETE FROM tovra_schema");
        exec("INSERT INTO tovra_schema VALUES (" + std::to_string(schema_version) + ")");
        exec("COMMIT");
    } catch (...) {
        rollback();
        throw;
    }
}

int64_t pg_store::meter_id(int64_t serial, const std::string &family)
{
    // ON CONFLICT DO NOTHING returns no id when the meter already exists, so the id is read by a
    // second query in both cases.
    run("INSERT INTO meters (serial, family) VALUES ($1, $2) ON CONFLICT (serial, family) DO NOTHING",
        params().add(serial).add(family));
    result r = run(meter_query, params().add(serial).add(family));
    if (PQntuples(r.get()) != 1)
        throw error("a meter vanished while adding");
    return integer(r.get(), 0, 0);
}

std::vector<kept_image> pg_store::images_with_hash(int64_t meter, int64_t hash)
{
    std::vector<kept_image> out;
    // Every image with this hash is returned, since different images may share one hash; the bytea
    // arrives in text form and is decoded by bytes().
    result r = run("SELECT image, image_size FROM downloads WHERE meter = $1 AND image_hash = $2",
                   params().add(meter).add(hash));
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        kept_image k;
        k.bytes = bytes(r.get(), i, 0);
        k.size = integer(r.get(), i, 1);
        k.hash = hash;
        out.push_back(std::move(k));
    }
    return out;
}

int64_t pg_store::insert_download(int64_t meter, const download &d, const kept_image &image)
{
    // RETURNING gives the new download's id in the same round trip; medium is widened to int64 to
    // fit the parameter list.
    result r = run("INSERT INTO downloads (meter, taken_at, source, clock, medium, image, image_size, image_hash) "
                   "VALUES ($1, $2, $3, $4, $5, $6, $7, $8) RETURNING id",
                   params()
                       .add(meter)
                       .add(d.taken_at)
                       .add(d.source)
                       .add(clock_text(d.clock))
                       .add(static_cast<int64_t>(d.medium))
                       .add(image.bytes)
                       .add(image.size)
                       .add(image.hash));
    return integer(r.get(), 0, 0);
}

void pg_store::insert_descriptor(int64_t download, const archive_in &a)
{
    const archive_config &c = a.config;
    // The records column holds how many records the archive brought, not the records themselves.
    run("INSERT INTO descriptors (download, archive, period, reccount, reclen, writeindex, datsel1, datsel2, "
        "datsel3, datsel4, startaddr, records) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)",
        params()
            .add(download)
            .add(static_cast<int64_t>(a.number))
            .add(static_cast<int64_t>(c.period))
            .add(static_cast<int64_t>(c.reccount))
            .add(static_cast<int64_t>(c.reclen))
            .add(static_cast<int64_t>(c.writeindex))
            .add(static_cast<int64_t>(c.datsel[0]))
            .add(static_cast<int64_t>(c.datsel[1]))
            .add(static_cast<int64_t>(c.datsel[2]))
            .add(static_cast<int64_t>(c.datsel[3]))
            .add(static_cast<int64_t>(c.startaddr))
            .add(static_cast<int64_t>(a.records.size())));
}

int64_t pg_store::insert_segment(int64_t meter, int archive, const archive_config &c, placement how,
                                 int64_t gap_seconds, int64_t download)
{
    // The bounds start as an empty run (first_seq 0, last_seq -1, as in segment_info) and are
    // filled in by set_bounds once records have been written.
    result r = run("INSERT INTO segments (meter, archive, period, reccount, reclen, datsel1, datsel2, datsel3, "
                   "datsel4, started_as, gap_seconds, download, first_seq, last_seq, first_time, last_time) "
                   "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, 0, -1, 0, 0) RETURNING id",
                   params()
                       .add(meter)
                       .add(static_cast<int64_t>(archive))
                       .add(static_cast<int64_t>(c.period))
                       .add(static_cast<int64_t>(c.reccount))
                       .add(static_cast<int64_t>(c.reclen))
                       .add(static_cast<int64_t>(c.datsel[0]))
                       .add(static_cast<int64_t>(c.datsel[1]))
                       .add(static_cast<int64_t>(c.datsel[2]))
                       .add(static_cast<int64_t>(c.datsel[3]))
                       .add(std::string(placement_name(how)))
                       .add(gap_seconds)
                       .add(download));
    return integer(r.get(), 0, 0);
}

namespace {

// Writes a value for COPY's text format: an empty optional becomes \N (NULL), and %.17g gives
// enough digits for a double to read back exactly.
void copy_number(std::string &line, std::optional<double> v)
{
    if (!v) {
        line += "\\N";
        return;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", *v);
    // COPY reads NaN and Infinity by these names.
    if (std::strcmp(buf, "nan") == 0 || std::strcmp(buf, "-nan") == 0)
        line += "NaN";
    else if (std::strcmp(buf, "inf") == 0)
        line += "Infinity";
    else if (std::strcmp(buf, "-inf") == 0)
        line += "-Infinity";
    else
        line += buf;
}

}  // namespace

// One record_sources row claims the whole run from the first row's place to the last's for this
// download, so rows must be consecutive places in order.
void pg_store::insert_records(int64_t segment, int64_t download, const std::vector<record_row> &rows)
{
    if (rows.empty())
        return;
    run("INSERT INTO record_sources (segment, first_seq, last_seq, download) VALUES ($1, $2, $3, $4)",
        params().add(segment).add(rows.front().seq).add(rows.back().seq).add(download));
    // COPY in text form: one line per record, columns separated by tabs, in the order named here.
    result start(PQexec(conn_, "COPY records (segment, seq, time, inferred, raw) FROM STDIN"));
    if (PQresultStatus(start.get()) != PGRES_COPY_IN)
        fail("copy");
    static const char digits[] = "0123456789abcdef";
    std::string chunk;
    chunk.reserve((1 << 16) + 256);
    char seg[24];
    // The segment id is the same on every line, so its text is formed once.
    const size_t seg_len = static_cast<size_t>(std::to_chars(seg, seg + sizeof seg, segment).ptr - seg);
    const auto number = [&chunk](int64_t v) {
        char buf[24];
        chunk.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    };
    for (const record_row &r : rows) {
        chunk.append(seg, seg_len);
        chunk += '\t';
        number(r.seq);
        chunk += '\t';
        number(r.time);
        chunk += r.inferred ? "\t1\t" : "\t0\t";
        // COPY turns the doubled backslash into one, and bytea then reads "\x" followed by two hex
        // digits per byte; a 16-byte record adds 32 digits.
        chunk += "\\\\x";  // a backslash of the bytea text form, escaped for COPY
        for (uint8_t b : *r.raw) {
            chunk += digits[b >> 4];
            chunk += digits[b & 15];
        }
        chunk += '\n';
        // The text is sent in pieces of about 64 KiB, so memory stays bounded however many records
        // a download brings.
        if (chunk.size() > 1 << 16) {
            if (PQputCopyData(conn_, chunk.data(), static_cast<int>(chunk.size())) != 1)
                fail("copy");
            chunk.clear();
        }
    }
    if (!chunk.empty() && PQputCopyData(conn_, chunk.data(), static_cast<int>(chunk.size())) != 1)
        fail("copy");
    if (PQputCopyEnd(conn_, nullptr) != 1)
        fail("copy");
    bool ok = true;
    // Every result must be taken until libpq returns none, before the connection accepts another
    // command; any status other than success fails the whole copy.
    while (PGresult *r = PQgetResult(conn_)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            ok = false;
        PQclear(r);
    }
    if (!ok)
        fail("copy");
}

void pg_store::set_bounds(int64_t segment, int64_t first_seq, int64_t last_seq, int64_t first_time,
                          int64_t last_time)
{
    // Called after insert_records so that a segment's recorded places and times cover the records
    // it holds.
    run("UPDATE segments SET first_seq = $2, last_seq = $3, first_time = $4, last_time = $5 WHERE id = $1",
        params().add(segment).add(first_seq).add(last_seq).add(first_time).add(last_time));
}

// Failures are ignored, as after_add must not throw: the add is already committed.
void pg_store::after_add(int64_t added) noexcept
{
    // A table that grows by much at once (the first collection of a fleet)
    // leaves the planner with figures of a small one until the server's own
    // autovacuum catches up; reads in between would pick poor plans. The
    // threshold grows with the table, so large histories are sampled
    // seldom.
    unanalyzed_ += added;
    if (unanalyzed_ < analyze_after_)
        return;
    unanalyzed_ = 0;
    result r(PQexec(conn_, "ANALYZE segments, records"));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        return;  // the server's autovacuum does it later
    // reltuples is the server's estimate of the rows of records after the ANALYZE.
    result n(PQexec(conn_, "SELECT reltuples::bigint FROM pg_class WHERE oid = 'records'::regclass"));
    if (PQresultStatus(n.get()) == PGRES_TUPLES_OK && PQntuples(n.get()) == 1)
        analyze_after_ = std::max<int64_t>(100000, integer(n.get(), 0, 0) / 5);
}

std::vector<segment_info> pg_store::segments_of(int64_t meter, int archive)
{
    std::vector<segment_info> out;
    // A text-form result, read through pg_row with binary false.
    result r = run(segments_query, params().add(meter).add(static_cast<int64_t>(archive)));
    for (pg_row row {r.get(), 0, false}; row.row < PQntuples(r.get()); ++row.row)
        out.push_back(segment_of_row(row));
    return out;
}

// Reads through the owning store's connection and prepared statements, for the meter that held()
// set last.
std::vector<segment_info> pg_held::segments(int archive) { return s_.segments_of(meter, archive); }

namespace {

// The bytes of a binary-form result column, taken as they are without decoding.
std::vector<uint8_t> binary_bytes(PGresult *r, int row, int col)
{
    const auto *p = reinterpret_cast<const uint8_t *>(PQgetvalue(r, row, col));
    return std::vector<uint8_t>(p, p + PQgetlength(r, row, col));
}

}  // namespace

raw_records pg_held::load(int64_t segment, int64_t from, int64_t to)
{
    // Requested in binary form so that raw arrives as plain bytes without hex decoding.
    result r = s_.run("SELECT raw FROM records WHERE segment = $1 AND seq BETWEEN $2 AND $3 ORDER BY seq",
                      params().add(segment).add(from).add(to), true);
    raw_records out;
    out.reserve(static_cast<size_t>(PQntuples(r.get())));
    for (int i = 0; i < PQntuples(r.get()); ++i)
        out.push_back(binary_bytes(r.get(), i, 0));
    // Each place from..to must hold exactly one record: for places 10 to 19, ten rows are
    // expected, and fewer means a hole in the segment.
    if (static_cast<int64_t>(out.size()) != to - from + 1)
        throw error("the history lacks records of segment " + std::to_string(segment) +
                    "; run `tovra history check`");
    return out;
}

std::vector<std::pair<int64_t, std::vector<uint8_t>>> pg_held::timed(int archive, int64_t from, int64_t to)
{
    // The conditions on the segment's times pass over segments lying wholly outside [from, to];
    // only records whose time the meter gave itself (inferred = 0) take part.
    result r = s_.run("SELECT r.time, r.raw FROM segments s JOIN records r ON r.segment = s.id "
                      "WHERE s.meter = $1 AND s.archive = $2 AND s.last_time >= $3 AND s.first_time <= $4 "
                      "AND r.time BETWEEN $3 AND $4 AND r.inferred = 0",
                      params().add(meter).add(static_cast<int64_t>(archive)).add(from).add(to), true);
    std::vector<std::pair<int64_t, std::vector<uint8_t>>> out;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        out.emplace_back(binary_integer(r.get(), i, 0), binary_bytes(r.get(), i, 1));
    return out;
}

std::vector<meter_summary> pg_store::meters()
{
    std::vector<meter_summary> out;
    result r = run(summary_query);
    for (pg_row row {r.get(), 0, false}; row.row < PQntuples(r.get()); ++row.row)
        out.push_back(meter_of_row(row));
    return out;
}

std::vector<segment_info> pg_store::segments(int64_t serial, const std::string &family)
{
    // An unknown meter gives an empty list rather than an error.
    result r = run(meter_query, params().add(serial).add(family));
    if (PQntuples(r.get()) != 1)
        return {};
    return segments_of(integer(r.get(), 0, 0), 0);
}

std::vector<stored_record> pg_store::records(int64_t serial, const std::string &family, int archive, int64_t from,
                                             int64_t to)
{
    // Binary form, matching pg_row with binary true below.
    result r = run(records_query, params().add(serial).add(family).add(static_cast<int64_t>(archive)).add(from).add(to),
                   true);
    std::vector<stored_record> out;
    out.reserve(static_cast<size_t>(PQntuples(r.get())));
    for (pg_row row {r.get(), 0, true}; row.row < PQntuples(r.get()); ++row.row)
        out.push_back(record_of_row(row));
    // The query's order is then brought into the order records() promises.
    by_time(out);
    return out;
}

std::vector<std::string> pg_store::check()
{
    std::vector<std::string> faults;
    // The server checks its pages as it reads them: reading every table
    // through brings damage to light as an error.
    for (const char *table : {"meters", "downloads", "descriptors", "segments", "record_sources", "records"}) {
        // PQexec is used rather than run so that a table that cannot be read becomes a listed
        // fault instead of an exception, and the remaining tables are still read.
        result r(PQexec(conn_, (std::string("SELECT count(*) FROM ") + table).c_str()));
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            faults.push_back(std::string("postgresql: ") + table + ": " + PQerrorMessage(conn_));
    }
    // invariant_queries ends with a null pointer; each row of each query gives a segment id and
    // the text of what is wrong with it.
    for (const char *const *inv = invariant_queries; *inv; ++inv) {
        result r = run(*inv);
        for (int i = 0; i < PQntuples(r.get()); ++i)
            faults.push_back(segment_fault(integer(r.get(), i, 0), text(r.get(), i, 1)));
    }
    return faults;
}

// Looks a table up among copy_tables by name, so only those tables can be scanned or loaded; any
// other name throws.
const table_columns &table_named(const std::string &name)
{
    for (const table_columns &t : copy_tables)
        if (name == t.name)
            return t;
    throw error("no table " + name);
}

void pg_store::scan_table(const std::string &table, const row_fn &fn)
{
    const table_columns &t = table_named(table);
    const std::string sql_text = std::string("SELECT ") + t.columns + " FROM " + t.name + " ORDER BY " + t.order;
    // Single-row mode hands over each row as it arrives, so a large table is not held in memory
    // whole.
    if (!PQsendQuery(conn_, sql_text.c_str()) || !PQsetSingleRowMode(conn_))
        fail("query");
    const size_t n = std::strlen(t.kinds);
    // One row is reused for every table row: fn gets a reference that holds its values only during
    // the call.
    std::vector<cell> row(n);
    bool ok = true;
    std::string why;
    // The loop drains every result even after a failure, since the connection cannot take another
    // command until it has; the error is raised once the loop ends.
    while (PGresult *raw = PQgetResult(conn_)) {
        result r(raw);
        const ExecStatusType st = PQresultStatus(raw);
        if (st == PGRES_SINGLE_TUPLE && ok) {
            for (size_t i = 0; i < n; ++i) {
                const int c = static_cast<int>(i);
                if (PQgetisnull(raw, 0, c)) {
                    row[i] = std::monostate {};
                    continue;
                }
                // The letters in kinds give each column's type: 'i' integer, 'r' floating point,
                // 't' text, and any other letter bytea, decoded from the "\x" text form.
                switch (t.kinds[i]) {
                case 'i': row[i] = integer(raw, 0, c); break;
                case 'r': row[i] = std::strtod(PQgetvalue(raw, 0, c), nullptr); break;
                case 't': row[i] = text(raw, 0, c); break;
                default: row[i] = bytes(raw, 0, c); break;
                }
            }
            try {
                fn(row);
            } catch (const std::exception &e) {
                // Later rows are still read but no longer passed to fn.
                ok = false;  // read the rest of the results before saying so
                why = e.what();
            }
        } else if (st != PGRES_TUPLES_OK && st != PGRES_SINGLE_TUPLE) {
            ok = false;
            why = PQresultErrorMessage(raw);
        }
    }
    if (!ok)
        throw error("history " + describe() + ": reading " + table + ": " + why);
}

// Unlike insert_records, the whole batch is built as one text and sent with a single call.
void pg_store::load_rows(const std::string &table, const std::vector<std::vector<cell>> &rows)
{
    const table_columns &t = table_named(table);
    result start(PQexec(conn_, (std::string("COPY ") + t.name + " (" + t.columns + ") FROM STDIN").c_str()));
    if (PQresultStatus(start.get()) != PGRES_COPY_IN)
        fail("copy");
    static const char digits[] = "0123456789abcdef";
    std::string chunk;
    for (const std::vector<cell> &row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i)
                chunk += '\t';
            const cell &c = row[i];
            if (const auto *v = std::get_if<int64_t>(&c)) {
                // Integers are written in decimal.
                chunk += std::to_string(*v);
            } else if (const auto *d = std::get_if<double>(&c)) {
                copy_number(chunk, *d);
            } else if (const auto *str = std::get_if<std::string>(&c)) {
                // Backslash, tab, newline and carriage return would be read by COPY as escapes or
                // separators, so they are escaped.
                for (char ch : *str) {
                    switch (ch) {
                    case '\\': chunk += "\\\\"; break;
                    case '\t': chunk += "\\t"; break;
                    case '\n': chunk += "\\n"; break;
                    case '\r': chunk += "\\r"; break;
                    default: chunk += ch;
                    }
                }
            } else if (const auto *b = std::get_if<std::vector<uint8_t>>(&c)) {
                // Bytes take the same doubly escaped "\x" hex form as in insert_records.
                chunk += "\\\\x";
                for (uint8_t x : *b) {
                    chunk += digits[x >> 4];
                    chunk += digits[x & 15];
                }
            } else {
                // An empty cell (monostate) becomes NULL.
                chunk += "\\N";
            }
        }
        chunk += '\n';
    }
    if (!chunk.empty() && PQputCopyData(conn_, chunk.data(), static_cast<int>(chunk.size())) != 1)
        fail("copy");
    if (PQputCopyEnd(conn_, nullptr) != 1)
        fail("copy");
    bool ok = true;
    while (PGresult *r = PQgetResult(conn_)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            ok = false;
        PQclear(r);
    }
    if (!ok)
        fail("copy");
}

void pg_store::end_load()
{
    // New ids continue after the copied ones.
    for (const table_columns &t : copy_tables)
        if (t.identity)
            exec(std::string("SELECT setval(pg_get_serial_sequence('") + t.name + "', 'id'), coalesce(max(id), 0) + 1, "
                 "false) FROM " + t.name);
    // The load's transaction, begun by begin_load with the add lock, ends here.
    commit();
}

counts pg_store::count()
{
    // counts_query gives one row of four columns: meters, downloads, segments, records.
    result r = run(counts_query);
    counts c;
    c.meters = integer(r.get(), 0, 0);
    c.downloads = integer(r.get(), 0, 1);
    c.segments = integer(r.get(), 0, 2);
    c.records = integer(r.get(), 0, 3);
    return c;
}

}  // namespace

// The constructor connects and migrates; on any refusal it throws error and no store is returned.
std::unique_ptr<store> open_postgresql(const std::string &conninfo) { return std::make_unique<pg_store>(conninfo); }

}  // namespace t5::history
